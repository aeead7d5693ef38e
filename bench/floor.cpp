// The least the system calls of a scenario cost, with nothing of fsdpack's
// around them: the floor a target is measured against.
//
//   floor reads LIST THREADS    open, read whole and close every file named in
//                               LIST (one name a line), on THREADS threads
//   floor creates LIST SIZES    create every file named in LIST in the current
//                               directory with as many bytes as the same line
//                               of SIZES says, write them and close them
//   floor copy WAY FROM TO SKIP SEEK PIECE
//                               copy FROM from byte SKIP to its end into a new
//                               file TO at byte SEEK, PIECE bytes at a time,
//                               one way: "kernel" (copy_file_range), "rw"
//                               (pread into a buffer, pwrite), "map" (pwrite
//                               from a view of FROM)
//
// Built by bench/run.py with the system's compiler; Linux only.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

int Copy(const std::string& way, const char* from, const char* to, off_t skip, off_t seek,
         size_t piece) {
  int in = open(from, O_RDONLY | O_CLOEXEC);
  int out = open(to, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  struct stat info;
  if (in < 0 || out < 0 || fstat(in, &info) != 0) return 1;
  off_t end = info.st_size;
  std::vector<char> buffer(way == "rw" ? piece : 0);
  const char* view = nullptr;
  if (way == "map") {
    void* mapped = mmap(nullptr, static_cast<size_t>(end), PROT_READ, MAP_SHARED, in, 0);
    if (mapped == MAP_FAILED) return 1;
    view = static_cast<const char*>(mapped);
  }
  for (off_t at = skip; at < end;) {
    size_t n = static_cast<size_t>(std::min<off_t>(static_cast<off_t>(piece), end - at));
    ssize_t done;
    if (way == "kernel") {
      off_t source = at, target = seek + (at - skip);
      done = copy_file_range(in, &source, out, &target, n, 0);
    } else if (way == "rw") {
      done = pread(in, buffer.data(), n, at);
      if (done > 0) done = pwrite(out, buffer.data(), static_cast<size_t>(done), seek + (at - skip));
    } else {
      done = pwrite(out, view + at, n, seek + (at - skip));
    }
    if (done <= 0) return 1;
    at += done;
  }
  return close(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "reads")
    return Reads(Lines(argv[2]), static_cast<unsigned>(std::atoi(argv[3])));
  if (argc == 4 && std::string(argv[1]) == "creates")
    return Creates(Lines(argv[2]), Lines(argv[3]));
  if (argc == 8 && std::string(argv[1]) == "copy")
    return Copy(argv[2], argv[3], argv[4], std::atoll(argv[5]), std::atoll(argv[6]),
                std::strtoull(argv[7], nullptr, 10));
  std::fprintf(stderr,
               "usage: floor reads LIST THREADS | floor creates LIST SIZES | "
               "floor copy kernel|rw|map FROM TO SKIP SEEK PIECE\n");
  return 2;
}
