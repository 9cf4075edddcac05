#pragma once
// Finds the texts of a window that its controls cut: each text is measured
// in its control's own font, as the toolkit would lay it out (a field's or
// list's frame and button included), and compared with the size the control
// was given. Labels, buttons, check boxes, radio boxes, group boxes,
// single-line fields (their current text) and drop-down lists (every entry,
// as any may be chosen) are measured; hidden controls are passed over.
#include <string>
#include <vector>

class wxWindow;

namespace hmtest {

// One line per cut text: the control's kind and id, the text, the width it
// needs and the width it has. Empty when every text fits.
std::vector<std::string> FindClippedTexts(wxWindow* top);

}  // namespace hmtest
