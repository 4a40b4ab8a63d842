// The resources built into each Windows program, read back from the .exe as Windows would
// read them: the manifest (with xmllint, by element), the icon group (with icoutils' wrestool
// and icotool), and the version information, whose binary tree is walked here.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "x_session.h"

namespace {

using namespace xvfb;
using std::chrono::seconds;

const std::string kProgramFolder = QUILLO_WINDOWS_FOLDER;
const std::string kVersion = QUILLO_PROJECT_VERSION;  // from the top CMakeLists.txt
const std::string kPublisher = QUILLO_WINDOWS_PUBLISHER;

struct Program {
  const char* name;
  const char* description;
};

void PrintTo(const Program& program, std::ostream* out) {
  *out << program.name;
}

const Program kPrograms[] = {
    {"quillo", "Quillo puzzle solver"},
    {"quillo-generate", "Quillo puzzle generator"},
    {"quillo-check", "Quillo puzzle checker"},
};

std::string exePath(const Program& program) {
  return kProgramFolder + "/" + program.name + ".exe";
}

// One resource's bytes as they are stored, as wrestool extracts them.
ToolResult extract(const std::string& exe, const std::string& type, const std::string& name) {
  return runTool({"wrestool", "--extract", "--raw", "--type=" + type, "--name=" + name, exe},
                 cleanEnvironment({}), seconds(20));
}

// The text of the manifest's elements of one local name (namespaces aside), as xmllint's
// XPath finds them; nothing if the manifest is not well-formed XML.
std::optional<std::string> manifestValue(const std::string& manifestFile,
                                         const std::string& xpath) {
  const ToolResult result =
      runTool({"xmllint", "--xpath", xpath, manifestFile}, cleanEnvironment({}), seconds(20));
  if (!result.status || !result.status->exited)
    return std::nullopt;
  // xmllint ends with 10 when an XPath finds nothing, which the tests below say as "".
  if (result.status->code == 10)
    return std::string();
  if (result.status->code != 0)
    return std::nullopt;
  std::string value = result.out;
  if (!value.empty() && value.back() == '\n')
    value.pop_back();  // xmllint's own line end
  return value;
}

// The version resource, a tree of nodes: each has its length, its value's length, its type
// (1: text), a UTF-16 key, then its value and its children, each part aligned to 4 bytes.
struct VersionInfo {
  std::uint16_t fileVersion[4] = {};
  std::uint16_t productVersion[4] = {};
  std::map<std::string, std::string> strings;  // StringFileInfo's values, by key
};

class VersionReader {
 public:
  explicit VersionReader(const std::string& bytes) : bytes_(bytes) {}

  std::optional<VersionInfo> read() {
    VersionInfo info;
    if (!node(0, bytes_.size(), 0, info))
      return std::nullopt;
    return info;
  }

 private:
  std::uint16_t word(std::size_t at) const {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes_[at]) |
                                      static_cast<unsigned char>(bytes_[at + 1]) << 8);
  }
  std::uint32_t dword(std::size_t at) const {
    return static_cast<std::uint32_t>(word(at)) | static_cast<std::uint32_t>(word(at + 2)) << 16;
  }
  static std::size_t aligned(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

  // UTF-16 text up to its terminating 0, as UTF-8 (the keys and values here are ASCII, but a
  // character past it is kept, so that a wrong one shows).
  std::string text(std::size_t at, std::size_t end, std::size_t* after) const {
    std::string out;
    while (at + 1 < end && word(at) != 0) {
      const std::uint16_t unit = word(at);
      if (unit < 0x80) {
        out += static_cast<char>(unit);
      } else if (unit < 0x800) {
        out += static_cast<char>(0xC0 | unit >> 6);
        out += static_cast<char>(0x80 | (unit & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | unit >> 12);
        out += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (unit & 0x3F));
      }
      at += 2;
    }
    *after = at + 2;
    return out;
  }

  bool node(std::size_t at, std::size_t limit, int depth, VersionInfo& info) {
    if (at + 6 > limit)
      return false;
    const std::size_t length = word(at);
    const std::size_t valueLength = word(at + 2);
    const bool isText = word(at + 4) == 1;
    const std::size_t end = at + length;
    if (length < 6 || end > limit)
      return false;
    std::size_t next = 0;
    const std::string key = text(at + 6, end, &next);
    std::size_t value = aligned(next);
    if (depth == 0) {
      if (key != "VS_VERSION_INFO" || valueLength < 52 || value + 52 > end ||
          dword(value) != 0xFEEF04BD) {
        return false;
      }
      const std::uint32_t parts[4] = {dword(value + 8), dword(value + 12), dword(value + 16),
                                      dword(value + 20)};
      for (int i = 0; i < 2; i++) {
        info.fileVersion[2 * i] = static_cast<std::uint16_t>(parts[i] >> 16);
        info.fileVersion[2 * i + 1] = static_cast<std::uint16_t>(parts[i]);
        info.productVersion[2 * i] = static_cast<std::uint16_t>(parts[2 + i] >> 16);
        info.productVersion[2 * i + 1] = static_cast<std::uint16_t>(parts[2 + i]);
      }
    }
    // A text value's length counts UTF-16 units; any other value's, bytes.
    const std::size_t valueBytes = isText ? valueLength * 2 : valueLength;
    if (depth == 3 && isText) {
      std::size_t ignored = 0;
      info.strings[key] = valueLength == 0 ? "" : text(value, end, &ignored);
      return true;
    }
    for (std::size_t child = aligned(value + valueBytes); child + 6 <= end;) {
      const std::size_t childLength = word(child);
      if (childLength == 0 || !node(child, end, depth + 1, info))
        return false;
      child = aligned(child + childLength);
    }
    return true;
  }

  const std::string& bytes_;
};

std::vector<std::uint16_t> projectVersionParts() {
  std::vector<std::uint16_t> parts;
  std::size_t from = 0;
  while (from <= kVersion.size()) {
    const std::size_t dot = kVersion.find('.', from);
    parts.push_back(static_cast<std::uint16_t>(std::stoi(kVersion.substr(from, dot - from))));
    if (dot == std::string::npos)
      break;
    from = dot + 1;
  }
  while (parts.size() < 4)
    parts.push_back(0);
  return parts;
}

class ResourcesTest : public testing::TestWithParam<Program> {};

TEST_P(ResourcesTest, TheManifestAsksForPerMonitorDpiUtf8AndNamesTheWindowsVersions) {
  const Program& program = GetParam();
  const ToolResult manifest = extract(exePath(program), "24", "1");
  ASSERT_TRUE(manifest.succeeded()) << manifest.describe();
  ASSERT_FALSE(manifest.out.empty()) << "no manifest, resource 1 of type 24";
  TempDir dir;
  const std::string file = dir.path() + "/manifest.xml";
  {
    std::ofstream out(file, std::ios::binary);
    out << manifest.out;
  }
  const auto value = [&](const std::string& xpath) {
    return manifestValue(file, xpath).value_or("(not well-formed XML)");
  };
  EXPECT_EQ(value("string(//*[local-name()='dpiAwareness'])"), "PerMonitorV2, PerMonitor");
  EXPECT_EQ(value("string(//*[local-name()='dpiAware'])"), "true/pm");
  EXPECT_EQ(value("string(//*[local-name()='activeCodePage'])"), "UTF-8");
  EXPECT_EQ(value("string(//*[local-name()='requestedExecutionLevel']/@level)"), "asInvoker");
  EXPECT_EQ(value("string(/*[local-name()='assembly']/*[local-name()='assemblyIdentity']/@name)"),
            std::string("Quillo.") + program.name);
  EXPECT_EQ(
      value("string(/*[local-name()='assembly']/*[local-name()='assemblyIdentity']/@version)"),
      kVersion + ".0");
  // The systems it was made for, Windows 10 and 11 among them: each by its identifier.
  const std::string supported = value("//*[local-name()='supportedOS']/@Id");
  for (const char* id : {"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",   // 10 and 11
                         "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",   // 8.1
                         "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",   // 8
                         "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"})  // 7
    EXPECT_NE(supported.find(id), std::string::npos) << id << " is not among " << supported;
}

TEST_P(ResourcesTest, TheIconGroupHoldsTheProjectIconFromSmallToLarge) {
  const Program& program = GetParam();
  TempDir dir;
  const std::string icon = dir.path() + "/program.ico";
  const ToolResult extracted = runTool(
      {"wrestool", "--extract", "--type=14", "--name=1", "--output=" + icon, exePath(program)},
      cleanEnvironment({}), seconds(20));
  ASSERT_TRUE(extracted.succeeded()) << extracted.describe();
  const ToolResult listed = runTool({"icotool", "--list", icon}, cleanEnvironment({}), seconds(20));
  ASSERT_TRUE(listed.succeeded()) << "no icon group 1 to read: " << listed.describe();
  for (const int size : {16, 24, 32, 48, 64, 256}) {
    const std::string entry =
        "--width=" + std::to_string(size) + " --height=" + std::to_string(size) + " --bit-depth=32";
    EXPECT_NE(listed.out.find(entry), std::string::npos) << "no " << size << " px image in\n"
                                                         << listed.out;
  }
  // The icon is the project's: its 48-pixel image is the SVG rendered at that size, pixel for
  // pixel as rsvg-convert draws it. The two PNGs are compressed differently, so each is
  // compared as icotool turns it into an icon of one uncompressed image.
  const std::string fromExe = dir.path() + "/from-exe-48.png";
  const ToolResult taken =
      runTool({"icotool", "--extract", "--width=48", "--output=" + fromExe, icon},
              cleanEnvironment({}), seconds(20));
  ASSERT_TRUE(taken.succeeded()) << taken.describe();
  const std::string fromSvg = dir.path() + "/from-svg-48.png";
  ASSERT_TRUE(runTool({"rsvg-convert", "--width", "48", "--height", "48",
                       QUILLO_SOURCE_ROOT "/data/quillo.svg", "-o", fromSvg},
                      cleanEnvironment({}), seconds(20))
                  .succeeded());
  const auto asIcon = [&](const std::string& png) {
    const std::string ico = png + ".ico";
    const ToolResult made =
        runTool({"icotool", "--create", "--output=" + ico, png}, cleanEnvironment({}), seconds(20));
    std::ifstream in(ico, std::ios::binary);
    return made.succeeded() ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
  };
  const std::string exeImage = asIcon(fromExe);
  ASSERT_FALSE(exeImage.empty());
  EXPECT_TRUE(exeImage == asIcon(fromSvg)) << "the 48 px icon is not data/quillo.svg's rendering";
}

TEST_P(ResourcesTest, TheVersionInformationIsTheProjectVersion) {
  const Program& program = GetParam();
  const ToolResult resource = extract(exePath(program), "16", "1");
  ASSERT_TRUE(resource.succeeded()) << resource.describe();
  const std::optional<VersionInfo> info = VersionReader(resource.out).read();
  ASSERT_TRUE(info.has_value()) << "the version resource does not read as one ("
                                << resource.out.size() << " bytes)";
  const std::vector<std::uint16_t> parts = projectVersionParts();
  EXPECT_EQ(std::vector<std::uint16_t>(info->fileVersion, info->fileVersion + 4), parts);
  EXPECT_EQ(std::vector<std::uint16_t>(info->productVersion, info->productVersion + 4), parts);
  const std::map<std::string, std::string> expected = {
      {"CompanyName", kPublisher},
      {"FileDescription", program.description},
      {"FileVersion", kVersion},
      {"InternalName", program.name},
      {"OriginalFilename", std::string(program.name) + ".exe"},
      {"ProductName", "Quillo"},
      {"ProductVersion", kVersion},
  };
  for (const auto& [key, value] : expected) {
    const auto found = info->strings.find(key);
    ASSERT_NE(found, info->strings.end()) << "no " << key;
    EXPECT_EQ(found->second, value) << key;
  }
}

INSTANTIATE_TEST_SUITE_P(EachProgram, ResourcesTest, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<Program>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c != '\0'; c++) {
                             if (*c != '-')
                               name += *c;
                           }
                           return name;
                         });

}  // namespace
