// The least the system calls of a scenario cost, with nothing of fsdpack's
// around them: the floor a target is measured against.
//
//   floor reads LIST THREADS    open, read whole and close every file named in
//                               LIST (one name a line), on THREADS threads
//   floor creates LIST SIZES    create every file named in LIST in the current
//                               directory with as many bytes as the same line
//                               of SIZES says, write them and close them
//
// Built by bench/run.py with the system's compiler; Linux only.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> Lines(const char* path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int Reads(const std::vector<std::string>& names, unsigned threads) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    std::vector<char> buffer(1 << 16);
    for (size_t i; (i = next++) < names.size();) {
      int fd = open(names[i].c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        failed = true;
        return;
      }
      while (read(fd, buffer.data(), buffer.size()) > 0) {
      }
      close(fd);
    }
  };
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) workers.emplace_back(work);
  for (std::thread& worker : workers) worker.join();
  return failed ? 1 : 0;
}

int Creates(const std::vector<std::string>& names, const std::vector<std::string>& sizes) {
  std::vector<char> data(1 << 20, 'x');
  for (size_t i = 0; i < names.size(); ++i) {
    size_t size = std::strtoull(sizes[i].c_str(), nullptr, 10);
    int fd = open(names[i].c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, data.data(), size) != static_cast<ssize_t>(size)) return 1;
    close(fd);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "reads")
    return Reads(Lines(argv[2]), static_cast<unsigned>(std::atoi(argv[3])));
  if (argc == 4 && std::string(argv[1]) == "creates")
    return Creates(Lines(argv[2]), Lines(argv[3]));
  std::fprintf(stderr, "usage: floor reads LIST THREADS | floor creates LIST SIZES\n");
  return 2;
}
