#pragma once
// The work area's current tool: two bit words, A and B, that the document
// holds. The main frame's tool selection writes them; the work area's mouse
// handlers and painters, the tile grid, the weed lines and the registration
// marks read them. Word A is the tool family and the transient drag state of
// the mouse handlers, word B the tool's variant. No other bit has a meaning.

#include <cstdint>

namespace trv {

using ToolMode = std::uint64_t;

// --- Word A ----------------------------------------------------------------------
constexpr ToolMode TOOL_TILES = 0x1;            // tile (arrow) tool: borders, split lines
constexpr ToolMode TOOL_MEASURE = 0x2;          // measuring frame
constexpr ToolMode TOOL_WEEDLINE = 0x4;         // weed-line tools
constexpr ToolMode TOOL_TILE_TOGGLE = 0x8;      // a click switches a tile on or off
constexpr ToolMode TOOL_REGMARK = 0x10;         // registration-mark tools
constexpr ToolMode TOOL_ZOOM = 0x20;            // zoom tool
constexpr ToolMode DRAG_SPLIT_NEW = 0x40;       // a new split line is being placed
constexpr ToolMode DRAG_TILE_BORDER = 0x80;     // a tile border is being dragged
constexpr ToolMode TOOL_ZOOM_RECT = 0x100;      // the zoom tool zooms by rectangle
constexpr ToolMode WEED_HORIZONTAL = 0x200;     // new weed lines run horizontally
constexpr ToolMode WEED_VERTICAL_TOOL = 0x400;  // the vertical weed-line tool is chosen
constexpr ToolMode SHOW_SELECTION_FRAME = 0x800; // a selection or measure frame is shown
constexpr ToolMode TOOL_FREE_TILES = 0x1000;    // the user draws tiles
constexpr ToolMode DRAG_FRAME_HANDLE = 0x2000;  // a measure-frame handle is dragged
constexpr ToolMode DRAG_ACTIVE = 0x8000;        // a left-button drag is in progress
constexpr ToolMode DRAG_WEEDLINE = 0x10000;     // a weed line was lifted
constexpr ToolMode DRAG_WEEDLINE_MOVE = 0x20000; // a lifted weed line is carried
constexpr ToolMode TOOL_OBJECTS = 0x40000;      // object selection tools

// The drag state the left button sets and its release clears.
constexpr ToolMode DRAG_STATES =
    DRAG_SPLIT_NEW | DRAG_TILE_BORDER | DRAG_FRAME_HANDLE | DRAG_ACTIVE | DRAG_WEEDLINE | DRAG_WEEDLINE_MOVE;

// --- Word B ----------------------------------------------------------------------
constexpr ToolMode SPLIT_VERTICAL = 0x2;          // a press away from a border starts a split line
constexpr ToolMode SPLIT_SMALL = 0x4;             // the split cuts the tile under the mouse alone
constexpr ToolMode TILE_OVERLAP = 0x8;            // borders are dragged with overlap, tile by tile
constexpr ToolMode PICK_OBJECTS = 0x80;           // a released frame takes the objects inside it
constexpr ToolMode WEED_LINE_TOOL = 0x100;        // weed lines are set by clicking
constexpr ToolMode WEED_DETAILED = 0x200;         // detailed weed line
constexpr ToolMode WEED_SHORT = 0x400;            // short weed line
constexpr ToolMode WEED_INVERSE = 0x800;          // inverse weed line
constexpr ToolMode WEED_RECTANGLE = 0x1000;       // weeding rectangle
constexpr ToolMode REGMARK_FREE = 0x2000;         // marks go where the user clicks, no snapping
constexpr ToolMode SPLIT_HORIZONTAL = 0x4000;     // the split line runs horizontally
constexpr ToolMode REGMARK_TOGGLE = 0x10000;      // a click switches a mark's use
constexpr ToolMode REGMARK_DELETE = 0x20000;      // a click deletes a mark
constexpr ToolMode REGMARK_RIGHT_TOGGLE = 0x40000; // a right click of the tile tool toggles a mark

} // namespace trv
