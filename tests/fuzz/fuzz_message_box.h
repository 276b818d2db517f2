#pragma once
// The measuring and layout passes of a message box over an expanded text,
// as the box is shown, with the checks of what they produce.

#include <string_view>

// Aborts when the layout leaves its records or a line leaves the box.
void check_message_box(std::string_view expanded, char escape);
