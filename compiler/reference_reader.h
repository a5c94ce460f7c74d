// Reading of cell and range addresses: "!", "$", columns A..IV, rows
// 1..8192, and the run of full stops that joins the two corners of a range.
#pragma once

namespace kalven {

struct Instance;

// Reads a reference at the scanner's position into the reference record
// (both corners the same cell for a single cell), encoded for the scanner's
// current cell, and moves the position past it. A single cell must be
// followed by the end of the text, the list separator or a reference
// terminator. On failure the record and the position are restored.
bool read_reference(Instance& in);

}  // namespace kalven
