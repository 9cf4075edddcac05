/*
 * Converts between sampler XML and plain records. ReadSamplerFile parses a whole document and
 * keeps the usable elements, while WriteSamplerSample emits a single element and leaves the root
 * tags to its caller.
 */
#include "app/handlers/SamplerFile.h"

#include <libxml/tree.h>

#include <string>

#include "common/XmlAttributes.h"
#include "common/XmlFile.h"

namespace {

// The value goes in as it is, so it must be escaped already. The trailing space parts it from the
// next attribute.
void WriteAttribute(std::string& line, const char* name, const std::string& value) {
  line += name;
  line += "=\"";
  line += value;
  line += "\" ";
}

void WriteAttribute(std::string& line, const char* name, int value) {
  WriteAttribute(line, name, std::to_string(value));
}

}  // namespace

int ReadSamplerFile(const wxString& path, std::vector<TQVSamplerFileSample>* samples) {
  samples->clear();
  xmlDoc* document = ReadXmlDocument(path.utf8_str());
  const xmlNode* root = document ? xmlDocGetRootElement(document) : nullptr;
  if (!IsXmlElement(root, "sampler")) {
    // A failed parse leaves no document to close, hence the test.
    if (document) CloseXmlFile(document);
    return 0;
  }
  for (const xmlNode* node = root->children; node; node = node->next) {
    if (!IsXmlElement(node, "sample")) continue;
    TQVSamplerFileSample sample;
    sample.FIndex = GetXmlAttrInt(node, "index", nullptr);
    // An index of 9 or an absent one (-1) is skipped without failing the file. Two elements with
    // the same index are both kept.
    if (sample.FIndex < 1 || sample.FIndex > kSamplerFilePads) continue;
    sample.FLoop = GetXmlAttrInt(node, "loop", nullptr);
    sample.FAutoSync = GetXmlAttrInt(node, "autosync", nullptr);
    sample.FBeats = GetXmlAttrInt(node, "beats", nullptr);
    sample.FPitch = GetXmlAttrInt(node, "pitch", nullptr);
    sample.FVolume = GetXmlAttrInt(node, "volume", nullptr);
    GetXmlAttrString(sample.FFile, node, "file", nullptr);
    samples->push_back(sample);
  }
  CloseXmlFile(document);
  return 1;
}

void WriteSamplerSample(std::ostream& out, const TQVSamplerFileSample& sample) {
  std::string file;
  // The path may hold characters such as & or quotes that would break the attribute; the other
  // values are numbers and need no escaping.
  AppendXmlEscaped(file, sample.FFile.utf8_str().data());
  std::string line = "<sample ";
  WriteAttribute(line, "index", sample.FIndex);
  WriteAttribute(line, "file", file);
  WriteAttribute(line, "beats", sample.FBeats);
  WriteAttribute(line, "autosync", sample.FAutoSync);
  WriteAttribute(line, "loop", sample.FLoop);
  WriteAttribute(line, "pitch", sample.FPitch);
  WriteAttribute(line, "volume", sample.FVolume);
  out << line << "/>\n";
}
