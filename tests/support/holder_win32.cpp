// Plays the program that antivirus, a search indexer or a sync client is to
// the tools: it opens files of one folder with no sharing and holds each
// for a moment, until it is ended.
//
//   fsdpack_holder notify FOLDER SUFFIX MS  each file a change notification
//                                           names, as soon as it is told
//   fsdpack_holder new FOLDER SUFFIX MS     each file that appears, once, as
//                                           soon as a look at the folder finds it
//   fsdpack_holder cycle FOLDER SUFFIX MS   every file, one after another,
//                                           over and over
//
// Only names that end in SUFFIX count ("" for every name). Prints "ready" on standard output once
// it watches, so that a test starts the tool only then.

#include <windows.h>

#include <stdio.h>

#include <set>
#include <string>
#include <vector>

namespace {

bool EndsWith(const std::wstring& name, const std::wstring& suffix) {
  return name.size() >= suffix.size() &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void Hold(const std::wstring& path, DWORD ms) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  Sleep(ms);
  CloseHandle(file);
}

// A hold of its own for each file, so that holds overlap as a scanner's do
// and none waits for the one before it.
struct HeldAside {
  std::wstring path;
  DWORD ms;
};

DWORD WINAPI HoldAside(void* parameter) {
  HeldAside* hold = static_cast<HeldAside*>(parameter);
  Hold(hold->path, hold->ms);
  delete hold;
  return 0;
}

void HoldAtOnce(const std::wstring& path, DWORD ms) {
  HANDLE thread = CreateThread(nullptr, 64 << 10, HoldAside, new HeldAside{path, ms}, 0, nullptr);
  if (thread != nullptr) CloseHandle(thread);
}

std::vector<std::wstring> Names(const std::wstring& folder, const std::wstring& suffix) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (EndsWith(found.cFileName, suffix)) names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

void Ready() {
  printf("ready\n");
  fflush(stdout);
}

void WatchNotifications(const std::wstring& folder, const std::wstring& suffix, DWORD ms) {
  HANDLE directory = CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (directory == INVALID_HANDLE_VALUE) return;
  Ready();
  std::vector<DWORD> buffer(1 << 14);
  for (;;) {
    DWORD got = 0;
    if (!ReadDirectoryChangesW(directory, buffer.data(), static_cast<DWORD>(buffer.size() * 4),
                               FALSE,
                               FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE |
                                   FILE_NOTIFY_CHANGE_LAST_WRITE,
                               &got, nullptr, nullptr))
      return;
    if (got == 0) continue;
    const char* at = reinterpret_cast<const char*>(buffer.data());
    for (;;) {
      auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(at);
      std::wstring name(change->FileName, change->FileNameLength / sizeof(WCHAR));
      if (change->Action != FILE_ACTION_REMOVED && EndsWith(name, suffix))
        HoldAtOnce(folder + L"\\" + name, ms);
      if (change->NextEntryOffset == 0) break;
      at += change->NextEntryOffset;
    }
  }
}

void WatchNewFiles(const std::wstring& folder, const std::wstring& suffix, DWORD ms) {
  std::set<std::wstring> held;
  for (const std::wstring& name : Names(folder, suffix)) held.insert(name);
  Ready();
  for (;;) {
    bool any = false;
    for (const std::wstring& name : Names(folder, suffix)) {
      if (!held.insert(name).second) continue;
      HoldAtOnce(folder + L"\\" + name, ms);
      any = true;
    }
    if (!any) Sleep(1);
  }
}

void Cycle(const std::wstring& folder, const std::wstring& suffix, DWORD ms) {
  std::vector<std::wstring> names = Names(folder, suffix);
  Ready();
  for (;;)
    for (const std::wstring& name : names) Hold(folder + L"\\" + name, ms);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) return 2;
  std::wstring mode = argv[1], folder = argv[2], suffix = argv[3];
  DWORD ms = static_cast<DWORD>(_wtoi(argv[4]));
  if (mode == L"notify") WatchNotifications(folder, suffix, ms);
  if (mode == L"new") WatchNewFiles(folder, suffix, ms);
  if (mode == L"cycle") Cycle(folder, suffix, ms);
  return 1;
}
