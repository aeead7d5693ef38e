#include "platform/new_file.h"

#include <atomic>

#include "platform/program_info.h"

std::string TemporaryNameIn(const std::string& directory) {
  // Process-wide: new files may be made on several threads at once.
  static std::atomic<unsigned> counter{0};
  return directory + ".fsdunpack-" + std::to_string(ProcessId()) + "-" +
         std::to_string(counter++) + ".tmp";
}
