// Preview and measuring runs of a job: the cut routine without output, to
// show what the cutter would do (the cut dialog's preview panel, the main
// frame's preview of one tile) or to measure the material a job uses.
#include "cut/cut.h"

#include "cut/preview_sink.h"
#include "device/driver.h"
#include "document/trelvic.h"
#include "model/tiles.h"

namespace trv {

void cCut::createPreview(cPreviewSink* panel, bool withBladeOffset)
{
    m_previewPoints.clear();
    m_preview = true;
    startPreviewChoices();
    if (panel) {
        m_previewPanel = panel;
        // The roll as the document knows it, or the cutter model's limits
        // once a cutter preset is chosen: width across, length along.
        const tvPoint roll = m_doc ? m_doc->getRollSize() : tvPoint();
        panel->setMediaSize(roll.y, roll.x);
        if (!m_cutterPreset.empty())
            panel->setMediaSize(m_driver->getMaxWidth(), m_driver->getMaxLength());
    }
    // Nothing reaches the port from here on; the driver stays in preview.
    m_driver->enablePreview();
    if (withBladeOffset) {
        m_bladeOffsetPreview = true;
        doCut();
    } else {
        m_bladeOffsetPreview = false;
        const double bladeOffset = m_bladeOffset;
        m_bladeOffset = 0;
        doCut();
        m_bladeOffset = bladeOffset;
    }
    endPreviewChoices();
    m_driver->resetX();
    m_driver->resetY();
    m_bladeOffsetPreview = false;
    m_preview = false;
}

void cCut::createTilePreview(std::int32_t tile)
{
    if (!m_tileSet || tile < 0 || tile >= m_tileSet->getTileCount())
        return;
    // States as the grid is now, as the cut reads them: an oversized tile is
    // never shown as cut.
    m_tileSet->updateExcludedStates();
    const std::int64_t* states = m_tileSet->getTileStates();
    if (!states || (states[tile] & (TileSelected | TileExcluded)))
        return;

    m_tiles.clear();
    m_previewPoints.clear();
    m_tilePreview = true;
    m_preview = true;
    startPreviewChoices();
    m_driver->enablePreview();
    m_bladeOffset = 0;

    // The orientation the run will take, for the tile's range as the run
    // cuts it.
    takeOutputOrientation();
    cTile one;
    one.setTile(tile);
    one.setRange(m_tileSet->getTileRange(tile, 1, m_viewUpward, m_rotate90));
    m_tiles.push_back(one);
    m_laps = 1;
    m_copies = 1;

    doCut();
    endPreviewChoices();

    m_tilePreview = false;
    m_preview = false;
}

double cCut::calculateLength()
{
    m_measuredLength = 0;
    m_measuring = true;
    m_cancel.store(false);
    doCut();
    m_cancel.store(false);
    m_measuring = false;
    return getMeasuredLength();
}

} // namespace trv
