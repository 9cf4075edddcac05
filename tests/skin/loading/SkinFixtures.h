#pragma once
// Writes skin files for the loader and catalogue tests: an XML file and a
// flat picture beside it, in a temporary folder.
#include <string>

namespace hmtest {

enum class SkinPicture { None, Png, Bmp, Both };

// Writes folder/name.xml with a `skin` root carrying rootAttributes and the
// given body, and the picture(s). Returns the XML path.
std::string WriteSkinFixture(const std::string& folder, const std::string& name,
                             const std::string& rootAttributes, const std::string& body,
                             SkinPicture picture = SkinPicture::Png);

}  // namespace hmtest
