#include "model/range.h"

#include <cmath>

namespace trv {

double tvRange::round(double value, int decimals)
{
    // The power is taken from a single-precision 10 in double precision, as
    // stored values have always been rounded; keep it so.
    const double scale = std::pow(static_cast<double>(10.0f), decimals + 1);
    double s = value * scale;
    s += value < 0 ? -5.0 : 5.0;
    s /= 10.0;
    // std::trunc rather than a cast to an integer type: a huge or infinite
    // coordinate (the empty range holds DBL_MAX) must not overflow.
    s = std::trunc(s);
    return s / std::pow(static_cast<double>(10.0f), decimals);
}

tvRange tvRange::setMinMaxRange(const tvRange& r)
{
    tvRange out;
    out.min.x = std::fmin(r.min.x, r.max.x);
    out.min.y = std::fmin(r.min.y, r.max.y);
    out.max.x = std::fmax(r.max.x, r.min.x);
    out.max.y = std::fmax(r.max.y, r.min.y);
    return out;
}

bool tvRange::unionRange(const tvRange& other) const
{
    tvRange own = *this;
    own.min.x = round(own.min.x, 2);
    own.min.y = round(own.min.y, 2);
    own.max.x = round(own.max.x, 2);
    own.max.y = round(own.max.y, 2);
    own = setMinMaxRange(own);
    const tvRange b = setMinMaxRange(other);
    return b.min.y <= own.max.y && b.max.y >= own.min.y
        && b.min.x <= own.max.x && b.max.x >= own.min.x;
}

bool tvRange::ptOnRange(const tvPoint& p) const
{
    return p.x == min.x || p.x == max.x || p.y == min.y || p.y == max.y;
}

} // namespace trv
