#pragma once
// trv::RegistrationMode: how a cutting job is placed on a printed design.
//
//  - normal: a plain cut. The job opens and closes the port itself, feeds
//    after each tile and ends with its end moves.
//  - simpleContourCut: the three-mark contour cut. The registration code
//    owns the port; the job cuts the free tiles, feeds nothing, sends no end
//    moves, leaves the blade offset out of its start offset and applies the
//    measured rotation and scale.
//  - cutterRegistration: the cutter reads the printed marks itself (the
//    brand back-ends). As simpleContourCut, but the blade offset stays in
//    the start offset and no measured transform is applied.
//  - camera: the camera contour cut. As simpleContourCut, and the value
//    names the camera dialog that measured the marks (the job keeps the
//    pointer for whoever reads the mode back and never calls the dialog).
//
// A plain value; the default is normal.

namespace trv {

namespace dialogs {
class dlg_zolp_vulcan;
}

class RegistrationMode {
public:
    enum class Kind { normal, simpleContourCut, cutterRegistration, camera };

    constexpr RegistrationMode() = default;

    static constexpr RegistrationMode normal() { return RegistrationMode(Kind::normal, nullptr); }
    static constexpr RegistrationMode simpleContourCut()
    {
        return RegistrationMode(Kind::simpleContourCut, nullptr);
    }
    static constexpr RegistrationMode cutterRegistration()
    {
        return RegistrationMode(Kind::cutterRegistration, nullptr);
    }
    // dialog: the camera dialog (not owned; may be null where a job is made
    // without one, the mode is camera registration all the same).
    static constexpr RegistrationMode camera(dialogs::dlg_zolp_vulcan* dialog)
    {
        return RegistrationMode(Kind::camera, dialog);
    }

    constexpr Kind getKind() const { return m_kind; }
    // The camera dialog of a camera mode; null for every other kind.
    constexpr dialogs::dlg_zolp_vulcan* getDialog() const { return m_dialog; }

    // A plain cut: the job handles the port, the feeds and the end moves.
    constexpr bool isNormal() const { return m_kind == Kind::normal; }
    // The measured rotation and scale apply to every output point.
    constexpr bool appliesMeasuredTransform() const
    {
        return m_kind == Kind::simpleContourCut || m_kind == Kind::camera;
    }

    constexpr bool operator==(const RegistrationMode& o) const
    {
        return m_kind == o.m_kind && m_dialog == o.m_dialog;
    }

private:
    constexpr RegistrationMode(Kind kind, dialogs::dlg_zolp_vulcan* dialog) : m_kind(kind), m_dialog(dialog) {}

    Kind m_kind = Kind::normal;
    dialogs::dlg_zolp_vulcan* m_dialog = nullptr;
};

} // namespace trv
