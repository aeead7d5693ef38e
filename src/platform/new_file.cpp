#include "platform/new_file.h"

#include <atomic>

#include "platform/program_info.h"

std::string TemporaryNameIn(const std::string& directory, const std::string& prefix) {
  // Process-wide: new files may be made on several threads at once.
  static std::atomic<unsigned> counter{0};
  return directory + prefix + std::to_string(ProcessId()) + "-" + std::to_string(counter++) +
         ".tmp";
}
