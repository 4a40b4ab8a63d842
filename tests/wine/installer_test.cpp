// The Windows installer under Wine, as a user or an administrator meets it, in the session's
// private Wine prefix (made for these tests alone, since they install into it): installed
// silently, per user and for all users; the installed quillo.exe run to the end on the
// bundled puzzle, started as its Start-menu shortcut starts it (target, arguments and working
// folder read from the .lnk file); the uninstall entry with its version, publisher, icon and
// the programs' folder; another build of the same version, then a later version,
// each replacing it in place; and the uninstall leaving none of its files, folders, shortcuts
// or registry keys, the prefix's files and HKCU\Software compared before and after, while a
// programs folder the user had before stays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "program_run.h"
#include "windows_text.h"
#include "x_session.h"

namespace {

using namespace xvfb;
namespace fs = std::filesystem;

const std::string kFolder = QUILLO_WINDOWS_FOLDER;
const std::string kVersion = QUILLO_PROJECT_VERSION;
const std::string kPublisher = QUILLO_WINDOWS_PUBLISHER;
const std::string kInstaller = kFolder + "/quillo.msi";
constexpr auto kInstall = seconds(120);  // msiexec, install or removal

std::string prefix() {
  const char* value = std::getenv("WINEPREFIX");
  return value != nullptr ? value : "";
}

// Wine's drive C: is the prefix's drive_c; Z: is the root of this machine.
std::string unixPath(const std::string& windows) {
  std::string rest = windows.substr(2);
  std::replace(rest.begin(), rest.end(), '\\', '/');
  const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(windows[0])));
  return (drive == 'Z' ? "" : prefix() + "/drive_c") + rest;
}

std::string windowsPath(const std::string& unix) {
  std::string path = "Z:" + unix;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

ToolResult wine(const std::vector<std::string>& args, const XServer& server,
                Clock::duration timeout = kInstall) {
  std::vector<std::string> argv = {QUILLO_PROGRAM_LAUNCHER};
  argv.insert(argv.end(), args.begin(), args.end());
  return runTool(argv, server.environment(), timeout);
}

// UTF-16 little-endian text (what reg export writes) as UTF-8; these files hold no characters
// beyond the first plane.
std::string utf8FromUtf16(const std::string& bytes) {
  std::string out;
  std::size_t at = bytes.size() >= 2 && bytes[0] == '\xff' && bytes[1] == '\xfe' ? 2 : 0;
  for (; at + 1 < bytes.size(); at += 2) {
    const unsigned unit =
        static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
    appendUtf8(out, unit);
  }
  return out;
}

// A registry branch as reg export writes it: each key with its values, a value's data as the
// file spells it ("text" with its quotes, dword:00000001, hex(2):...), continued lines joined.
using RegistryKeys = std::map<std::string, std::map<std::string, std::string>>;

// A key that is not there exports as no keys at all.
RegistryKeys exportRegistry(const std::string& key, const XServer& server) {
  const std::string file = prefix() + "/drive_c/quillo-test-export.reg";
  const ToolResult exported =
      wine({"reg", "export", key, "C:\\quillo-test-export.reg", "/y"}, server, seconds(60));
  RegistryKeys keys;
  if (!exported.succeeded())
    return keys;
  std::string text = utf8FromUtf16(readFile(file));
  fs::remove(file);
  std::string current;
  std::string line;
  std::string pending;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos)
      end = text.size();
    line = text.substr(from, end - from);
    from = end + 1;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (!pending.empty()) {
      line = pending + line.substr(line.find_first_not_of(' '));
      pending.clear();
    }
    if (!line.empty() && line.back() == '\\') {
      pending = line.substr(0, line.size() - 1);
      continue;
    }
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
      current = line.substr(1, line.size() - 2);
      keys[current];
    } else if (!current.empty() && !line.empty() && (line[0] == '"' || line[0] == '@')) {
      std::size_t equals = line[0] == '@' ? 1 : line.find("\"=", 1) + 1;
      keys[current][line.substr(0, equals)] = line.substr(equals + 1);
    }
  }
  return keys;
}

// Every file and folder of the prefix's drive C:, as paths within it.
std::set<std::string> driveFiles() {
  std::set<std::string> files;
  const fs::path drive = prefix() + "/drive_c";
  for (auto it = fs::recursive_directory_iterator(drive); it != fs::recursive_directory_iterator();
       ++it) {
    files.insert(fs::relative(it->path(), drive).string());
  }
  return files;
}

// What a .lnk file says: its target, its arguments and its working folder (the shell link
// format: a header, an item list, the link's location info, then counted UTF-16 strings).
struct Shortcut {
  std::string target;
  std::string arguments;
  std::string workingFolder;
  std::string iconLocation;
};

std::optional<Shortcut> readShortcut(const std::string& bytes) {
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
  };
  const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (bytes.size() < 76 || u32(0) != 76)
    return std::nullopt;
  const std::uint32_t flags = u32(20);
  std::size_t at = 76;
  if ((flags & 0x1) != 0)  // an item list
    at += 2 + u16(at);
  Shortcut shortcut;
  if ((flags & 0x2) != 0) {  // where the target lies: a local base path
    if (at + 28 > bytes.size())
      return std::nullopt;
    const std::uint32_t size = u32(at);
    const std::uint32_t localBase = u32(at + 16);
    if (localBase != 0 && at + localBase < bytes.size())
      shortcut.target = bytes.c_str() + at + localBase;
    at += size;
  }
  const bool unicode = (flags & 0x80) != 0;
  std::string* fields[] = {nullptr, nullptr, &shortcut.workingFolder, &shortcut.arguments,
                           &shortcut.iconLocation};
  const std::uint32_t present[] = {0x4, 0x8, 0x10, 0x20, 0x40};
  for (int i = 0; i < 5; i++) {
    if ((flags & present[i]) == 0)
      continue;
    if (at + 2 > bytes.size())
      return std::nullopt;
    const std::size_t count = u16(at);
    const std::size_t length = unicode ? 2 * count : count;
    if (at + 2 + length > bytes.size())
      return std::nullopt;
    const std::string raw = bytes.substr(at + 2, length);
    if (fields[i] != nullptr) {
      *fields[i] = unicode ? utf8FromUtf16(raw) : raw;
      // Wine counts each string's terminating 0 as well.
      while (!fields[i]->empty() && fields[i]->back() == '\0')
        fields[i]->pop_back();
    }
    at += 2 + length;
  }
  return shortcut;
}

// A GUID's packed form, as the installer's registry keys are named: each of its first three
// groups reversed, then each byte of the last two with its two digits swapped.
std::string packedGuid(const std::string& guid) {
  std::string digits;
  for (const char c : guid) {
    if (std::isxdigit(static_cast<unsigned char>(c)))
      digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  std::string packed;
  packed += std::string(digits.rbegin() + 24, digits.rend());
  packed += std::string(digits.rbegin() + 20, digits.rbegin() + 24);
  packed += std::string(digits.rbegin() + 16, digits.rbegin() + 20);
  for (std::size_t i = 16; i + 1 < digits.size(); i += 2) {
    packed += digits[i + 1];
    packed += digits[i];
  }
  return packed;
}

// The value of one property of an installer, as msiinfo reads its Property table.
std::string installerProperty(const std::string& msi, const std::string& name) {
  const ToolResult table =
      runTool({"msiinfo", "export", msi, "Property"}, cleanEnvironment({}), seconds(20));
  std::size_t from = 0;
  while (from < table.out.size()) {
    std::size_t end = table.out.find('\n', from);
    if (end == std::string::npos)
      end = table.out.size();
    std::string line = table.out.substr(from, end - from);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.rfind(name + "\t", 0) == 0)
      return line.substr(name.size() + 1);
    from = end + 1;
  }
  return "";
}

// The Windows folders the installer's paths are made of, as Wine sets them for this user.
struct Folders {
  std::string localAppData;
  std::string appData;
  std::string userProfile;
  std::string programFiles;
  std::string programData;
};

Folders windowsFolders(const XServer& server) {
  const ToolResult echoed = wine(
      {"cmd", "/c", "echo %LOCALAPPDATA%*%APPDATA%*%USERPROFILE%*%ProgramFiles%*%ProgramData%"},
      server, seconds(60));
  std::vector<std::string> parts;
  std::string text = echoed.out;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  std::size_t from = 0;
  for (std::size_t bar; (bar = text.find('*', from)) != std::string::npos; from = bar + 1)
    parts.push_back(text.substr(from, bar - from));
  parts.push_back(text.substr(from));
  if (parts.size() != 5) {
    ADD_FAILURE() << "cmd did not name the folders: " << echoed.describe();
    return {};
  }
  return {parts[0], parts[1], parts[2], parts[3], parts[4]};
}

struct Scope {
  const char* name;
  std::vector<std::string> properties;  // given to msiexec
  bool perMachine;
  // Whether the user's programs folder (%LOCALAPPDATA%\Programs) is there before the install,
  // as another program may have made it: then it stays when Quillo goes.
  bool programsFolderBefore = false;
};

void PrintTo(const Scope& scope, std::ostream* out) {
  *out << scope.name;
}

class InstallerTest : public testing::TestWithParam<Scope> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(prefix().empty()) << "run these tests through scripts/wine-session.sh";
    std::string why;
    server = sharedServer(&why);
    ASSERT_NE(server, nullptr) << why;
    ASSERT_TRUE(fs::exists(kInstaller)) << kInstaller << " is missing: make windows-msi";
    folders = windowsFolders(*server);
    ASSERT_FALSE(folders.localAppData.empty());
  }

  ToolResult msiexec(const std::string& action, const std::string& msi) {
    std::vector<std::string> args = {"msiexec", action, windowsPath(msi), "/qn"};
    args.insert(args.end(), GetParam().properties.begin(), GetParam().properties.end());
    return wine(args, *server);
  }

  std::string installFolder() const {
    return GetParam().perMachine ? folders.programFiles + "\\Quillo"
                                 : folders.localAppData + "\\Programs\\Quillo";
  }

  // Where the uninstall entry's properties are: for all users in the system's list of
  // programs, for one user in that user's part of the installer's records.
  std::optional<std::map<std::string, std::string>> uninstallEntry(const std::string& productCode) {
    if (GetParam().perMachine) {
      const std::string key =
          "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
          productCode;
      const RegistryKeys keys = exportRegistry(key, *server);
      const auto found = keys.find(key);
      if (found == keys.end())
        return std::nullopt;
      return found->second;
    }
    const RegistryKeys keys = exportRegistry(
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData",
        *server);
    for (const auto& [key, values] : keys) {
      if (key.find("\\Products\\" + packedGuid(productCode) + "\\InstallProperties") !=
          std::string::npos) {
        return values;
      }
    }
    return std::nullopt;
  }

  // The uninstall entries named Quillo, in the place uninstallEntry looks, by product code.
  std::set<std::string> quilloEntries() {
    std::set<std::string> codes;
    const std::string key =
        GetParam().perMachine
            ? "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
            : "HKEY_LOCAL_"
              "MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData";
    for (const auto& [name, values] : exportRegistry(key, *server)) {
      const auto displayName = values.find("\"DisplayName\"");
      if (displayName != values.end() && displayName->second == "\"Quillo\"")
        codes.insert(name);
    }
    return codes;
  }

  // The shortcut in the Start menu: the user's, or, installed for all users, every user's
  // (Wine's installer puts it in the user's even then).
  std::optional<std::string> shortcutFile() const {
    std::vector<std::string> menus = {folders.appData +
                                      "\\Microsoft\\Windows\\Start Menu\\Programs"};
    if (GetParam().perMachine)
      menus.push_back(folders.programData + "\\Microsoft\\Windows\\Start Menu\\Programs");
    for (const std::string& menu : menus) {
      const std::string file = unixPath(menu + "\\Quillo.lnk");
      if (fs::exists(file))
        return file;
    }
    return std::nullopt;
  }

  // The bundled puzzle's whole run, started as the shortcut starts it, with the search and
  // the playback at full speed once the window has been clicked.
  void runAsTheShortcutDoes(const Shortcut& shortcut) {
    std::string puzzle = shortcut.arguments;
    ASSERT_GE(puzzle.size(), 2u);
    ASSERT_EQ(puzzle.front(), '"');
    ASSERT_EQ(puzzle.back(), '"');
    puzzle = puzzle.substr(1, puzzle.size() - 2);
    Process run({{QUILLO_PROGRAM_LAUNCHER, shortcut.target, puzzle},
                 server->environment({"QUILLO_PAUSE_SCALE=0"}),
                 unixPath(shortcut.workingFolder),
                 "",
                 -1});
    ASSERT_TRUE(run.waitUntil([&] { return run.out() == crlf(GREETING) + PROMPT; }, kStartup))
        << quoted(run.out()) << quoted(run.err());
    const auto window = server->findWindowNamed("Quillo", kFindWindow);
    ASSERT_TRUE(window.has_value()) << "no window titled Quillo";
    const auto info = server->windowInfo(*window);
    ASSERT_TRUE(info.has_value());
    // The middle of the window lies inside its 504 x 504 client area, whatever the frame.
    std::string why;
    ASSERT_TRUE(server->moveMouse(*window, info->width / 2, info->height / 2, &why)) << why;
    run.waitUntil([] { return false; }, milliseconds(300));
    ASSERT_TRUE(server->click(*window, info->width / 2, info->height / 2, &why)) << why;
    const auto status = run.waitForExit(kQuickRun);
    ASSERT_TRUE(status.has_value()) << "the run did not end" << quoted(run.out());
    EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
    EXPECT_EQ(run.out(), crlf(SOLVED_RUN));
    EXPECT_EQ(run.err(), "");
  }

  XServer* server = nullptr;
  Folders folders;
};

// Every file and folder of drive C: but the installer's own package caches, whose cached
// packages and icons are named after each product installed.
std::set<std::string> filesOutsideCaches(const std::set<std::string>& caches) {
  std::set<std::string> files;
  for (const std::string& file : driveFiles()) {
    const bool cached = std::any_of(caches.begin(), caches.end(), [&](const std::string& cache) {
      return file == cache || file.rfind(cache + "/", 0) == 0;
    });
    if (!cached)
      files.insert(file);
  }
  return files;
}

// A value as reg export spells a text: its quotes gone, its doubled backslashes single.
std::string registryText(const std::string& data) {
  std::string text;
  for (std::size_t i = 1; i + 1 < data.size(); i++) {
    if (data[i] == '\\' && data[i + 1] == '\\')
      i++;
    text += data[i];
  }
  return text;
}

TEST_P(InstallerTest, InstallsRunsUpgradesInPlaceAndUninstallsWithoutATrace) {
  const std::string programsFolder = unixPath(folders.localAppData + "\\Programs");
  if (GetParam().programsFolderBefore) {
    fs::create_directory(programsFolder);
  } else if (!GetParam().perMachine) {
    ASSERT_FALSE(fs::exists(programsFolder)) << "the prefix has a programs folder already";
  }
  const std::set<std::string> filesBefore = driveFiles();
  const RegistryKeys softwareBefore = exportRegistry("HKEY_CURRENT_USER\\Software", *server);
  ASSERT_FALSE(softwareBefore.empty()) << "HKCU\\Software did not export";
  const std::string productCode = installerProperty(kInstaller, "ProductCode");
  ASSERT_FALSE(productCode.empty());

  const ToolResult installed = msiexec("/i", kInstaller);
  ASSERT_TRUE(installed.succeeded()) << installed.describe();

  // The programs, the puzzles and the README, in the folder the scope gives.
  const std::string folder = installFolder();
  for (const char* file :
       {"quillo.exe", "quillo-generate.exe", "quillo-check.exe", "README.txt", "quillo-puzzle.txt",
        "puzzles\\small.txt", "puzzles\\wide.txt", "puzzles\\no-solution.txt"}) {
    EXPECT_TRUE(fs::is_regular_file(unixPath(folder + "\\" + file))) << folder << "\\" << file;
  }
  // The listing and the export that the removal is judged by see the installed product.
  const std::string folderInDrive = fs::relative(unixPath(folder), prefix() + "/drive_c").string();
  EXPECT_EQ(driveFiles().count(folderInDrive), 1u) << folderInDrive;
  EXPECT_EQ(exportRegistry("HKEY_CURRENT_USER\\Software", *server)
                .count("HKEY_CURRENT_USER\\Software\\Quillo"),
            1u);
  EXPECT_EQ(readFile(unixPath(folder + "\\quillo-puzzle.txt")),
            readFile(QUILLO_SOURCE_ROOT "/quillo-puzzle.txt"));
  const std::string readme = readFile(unixPath(folder + "\\README.txt"));
  EXPECT_EQ(readme.rfind("Quillo\r\n", 0), 0u) << "README.txt is not the text with CR LF";

  // The Start-menu shortcut: quillo.exe on the bundled puzzle, in the user's documents.
  const std::optional<std::string> link = shortcutFile();
  ASSERT_TRUE(link.has_value()) << "no Quillo.lnk in the Start menu";
  const std::optional<Shortcut> shortcut = readShortcut(readFile(*link));
  ASSERT_TRUE(shortcut.has_value()) << *link << " does not read as a shell link";
  EXPECT_EQ(lower(shortcut->target), lower(folder + "\\quillo.exe"));
  EXPECT_EQ(lower(shortcut->arguments), lower("\"" + folder + "\\quillo-puzzle.txt\""));
  std::string workingFolder = shortcut->workingFolder;
  if (!workingFolder.empty() && workingFolder.back() == '\\')
    workingFolder.pop_back();
  EXPECT_EQ(lower(workingFolder), lower(folders.userProfile + "\\Documents"));
  EXPECT_TRUE(fs::is_directory(unixPath(shortcut->workingFolder)));
  EXPECT_EQ(::access(unixPath(shortcut->workingFolder).c_str(), W_OK), 0)
      << "the user cannot write to the working folder";
  runAsTheShortcutDoes(*shortcut);

  // The uninstall entry: the version, the publisher, and the icon as a file of its own.
  const auto entry = uninstallEntry(productCode);
  ASSERT_TRUE(entry.has_value()) << "no uninstall entry for " << productCode;
  EXPECT_EQ(entry->at("\"DisplayName\""), "\"Quillo\"");
  EXPECT_EQ(entry->at("\"DisplayVersion\""), "\"" + kVersion + "\"");
  EXPECT_EQ(entry->at("\"Publisher\""), "\"" + kPublisher + "\"");
  ASSERT_EQ(entry->count("\"InstallLocation\""), 1u) << "the entry has no InstallLocation";
  EXPECT_EQ(lower(registryText(entry->at("\"InstallLocation\""))), lower(folder + "\\"));
  const RegistryKeys products = exportRegistry(
      GetParam().perMachine ? "HKEY_CLASSES_ROOT\\Installer\\Products"
                            : "HKEY_CURRENT_USER\\Software\\Microsoft\\Installer\\Products",
      *server);
  std::string icon;
  for (const auto& [key, values] : products) {
    const auto found = values.find("\"ProductIcon\"");
    if (key.size() >= 32 && key.substr(key.size() - 32) == packedGuid(productCode) &&
        found != values.end()) {
      icon = found->second.substr(1, found->second.size() - 2);
    }
  }
  ASSERT_FALSE(icon.empty()) << "the entry names no icon";
  std::string iconPath;
  for (std::size_t i = 0; i < icon.size(); i++) {
    if (icon[i] == '\\' && i + 1 < icon.size() && icon[i + 1] == '\\')
      i++;  // .reg files double their backslashes
    iconPath += icon[i];
  }
  EXPECT_EQ(readFile(unixPath(iconPath)), readFile(kFolder + "/windows/quillo.ico"));

  const std::set<std::string> systemCaches = {
      "windows/Installer",
      fs::relative(unixPath(folders.appData + "\\Microsoft\\Installer"), prefix() + "/drive_c")
          .string()};

  // Another build of the same version (a product code of its own) replaces this one: one
  // entry, the new build's, and the same files as before.
  EXPECT_EQ(quilloEntries().size(), 1u);
  const std::set<std::string> installedFiles = filesOutsideCaches(systemCaches);
  TempDir rebuild;
  const std::string rebuiltInstaller = rebuild.path() + "/quillo.msi";
  const ToolResult rebuilt =
      runTool({QUILLO_SOURCE_ROOT "/scripts/windows-msi.sh", kFolder, "--output", rebuiltInstaller},
              cleanEnvironment({}), seconds(120));
  ASSERT_TRUE(rebuilt.succeeded()) << rebuilt.describe();
  const std::string rebuiltCode = installerProperty(rebuiltInstaller, "ProductCode");
  ASSERT_NE(rebuiltCode, productCode);
  const ToolResult reinstalled = msiexec("/i", rebuiltInstaller);
  ASSERT_TRUE(reinstalled.succeeded()) << reinstalled.describe();
  EXPECT_FALSE(uninstallEntry(productCode).has_value()) << "the first build is still there";
  const auto rebuiltEntry = uninstallEntry(rebuiltCode);
  ASSERT_TRUE(rebuiltEntry.has_value()) << "no entry for the second build";
  EXPECT_EQ(rebuiltEntry->at("\"DisplayVersion\""), "\"" + kVersion + "\"");
  EXPECT_EQ(quilloEntries().size(), 1u);
  EXPECT_EQ(filesOutsideCaches(systemCaches), installedFiles);
  // Wine's upgrade, removing the product it replaces, removes the upgrade code's record of
  // the new one too, so a third installer would find neither: the later version is tried on
  // the first build, installed afresh.
  const ToolResult rebuildRemoved = msiexec("/x", rebuiltInstaller);
  ASSERT_TRUE(rebuildRemoved.succeeded()) << rebuildRemoved.describe();
  const ToolResult installedAgain = msiexec("/i", kInstaller);
  ASSERT_TRUE(installedAgain.succeeded()) << installedAgain.describe();

  // A later version replaces this one in place: one entry, the new version's.
  TempDir later;
  const std::string nextVersion = [] {
    const std::size_t dot = kVersion.rfind('.');
    return kVersion.substr(0, dot + 1) + std::to_string(std::stoi(kVersion.substr(dot + 1)) + 1);
  }();
  const std::string laterInstaller = later.path() + "/quillo.msi";
  const ToolResult built = runTool({QUILLO_SOURCE_ROOT "/scripts/windows-msi.sh", kFolder,
                                    "--version", nextVersion, "--output", laterInstaller},
                                   cleanEnvironment({}), seconds(120));
  ASSERT_TRUE(built.succeeded()) << built.describe();
  const std::string laterCode = installerProperty(laterInstaller, "ProductCode");
  ASSERT_NE(laterCode, productCode);
  const ToolResult upgraded = msiexec("/i", laterInstaller);
  ASSERT_TRUE(upgraded.succeeded()) << upgraded.describe();
  EXPECT_FALSE(uninstallEntry(productCode).has_value()) << "the earlier version is still there";
  const auto laterEntry = uninstallEntry(laterCode);
  ASSERT_TRUE(laterEntry.has_value()) << "no entry for the later version";
  EXPECT_EQ(laterEntry->at("\"DisplayVersion\""), "\"" + nextVersion + "\"");
  EXPECT_EQ(quilloEntries().size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(unixPath(folder + "\\quillo.exe")));
  EXPECT_TRUE(shortcutFile().has_value());

  // Removed, it leaves nothing of its own: no file or folder but the installer's own
  // package caches (every Windows has them, and Wine makes them on first use), and in
  // HKCU\Software no key or value but the installer's own empty record keys.
  const ToolResult removed = msiexec("/x", laterInstaller);
  ASSERT_TRUE(removed.succeeded()) << removed.describe();
  EXPECT_FALSE(uninstallEntry(laterCode).has_value());
  for (const std::string& file : driveFiles()) {
    if (filesBefore.count(file) != 0)
      continue;
    EXPECT_TRUE(systemCaches.count(file) != 0 && fs::is_empty(prefix() + "/drive_c/" + file))
        << "left behind: C:\\" << file;
  }
  for (const std::string& file : filesBefore)
    EXPECT_TRUE(fs::exists(prefix() + "/drive_c/" + file)) << "removed: C:\\" << file;
  const RegistryKeys softwareAfter = exportRegistry("HKEY_CURRENT_USER\\Software", *server);
  ASSERT_FALSE(softwareAfter.empty()) << "HKCU\\Software did not export";
  const std::string installerRecords = "HKEY_CURRENT_USER\\Software\\Microsoft\\Installer";
  for (const auto& [key, values] : softwareAfter) {
    const auto before = softwareBefore.find(key);
    if (before == softwareBefore.end()) {
      EXPECT_TRUE(key.rfind(installerRecords, 0) == 0 && values.empty()) << "left behind: " << key;
      continue;
    }
    for (const auto& [name, data] : values) {
      const auto was = before->second.find(name);
      EXPECT_TRUE(was != before->second.end() && was->second == data)
          << "left behind or changed: " << key << " " << name << "=" << data;
    }
  }
  for (const auto& [key, values] : softwareAfter) {
    for (const std::string& code : {productCode, rebuiltCode, laterCode}) {
      EXPECT_EQ(lower(key).find(lower(packedGuid(code))), std::string::npos) << key;
    }
    EXPECT_EQ(lower(key).find("quillo"), std::string::npos) << key;
  }
  // The user's own programs folder stays, and goes only once the test is over.
  if (GetParam().programsFolderBefore) {
    EXPECT_TRUE(fs::is_directory(programsFolder)) << "the user's programs folder went";
    fs::remove(programsFolder);
  }
}

INSTANTIATE_TEST_SUITE_P(EachScope, InstallerTest,
                         testing::Values(Scope{"PerUser", {}, false},
                                         Scope{"PerMachine", {"ALLUSERS=1"}, true},
                                         Scope{"PerUserWithAProgramsFolder", {}, false, true}),
                         [](const testing::TestParamInfo<Scope>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
