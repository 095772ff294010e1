#pragma once
// The contact sheet of a pack: its palette with index numbers, every
// bitmap entry (and any loose sheet given) in the colours it shows once
// loaded, and a line of text in each of the player's eight fonts, drawn by
// the player's own screen, sprite and font code and written as a PNG.
#include <string>
#include <vector>

bool DrawPackPreview(const std::string& pack, const std::string& png, const std::vector<std::string>& sheets,
                     std::string* error);
