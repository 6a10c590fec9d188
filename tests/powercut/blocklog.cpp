// A disk for a loop device that remembers what reached it: served by FUSE
// as one file, MOUNTPOINT/disk, whose bytes are a base image (never
// written) plus what was written since, held in memory.
//
//   qvu_blocklog serve MOUNTPOINT BASE [--log LOG] [--state LOG CUT]
//     --log: every write and flush the loop device passes on is appended
//     to LOG, in the order they come (one request at a time).
//     --state: before serving, the crash state CUT of LOG is laid over
//     the base (see below), so that a file system can be mounted on it.
//   qvu_blocklog states LOG BASE [--seed N] [--seeded N]
//     prints every crash state of LOG worth a mount, one CUT a line.
//
// A power cut keeps what a flush made durable and any part of what was
// written after it. The writes are cut into 4 KiB pieces (a disk writes a
// block whole, but not a request of many blocks), and the pieces between
// two flushes may reach the disk in any order. CUT "K i j ..." is every
// piece before the Kth flush, plus the pieces i, j, ... written after it
// (counted from 0 after that flush). `states` lists each flush, then every
// subset of the pieces after it where there are at most 10, otherwise
// every prefix and a fixed number of seeded subsets; states that leave the
// same bytes on the disk are listed once. Flushes first, then the rest
// taking turns between the flushes, so that a run cut short by its time
// budget has seen some of each.
#define FUSE_USE_VERSION 31

#include <fcntl.h>
#include <fuse3/fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t Block = 4096;
constexpr const char* DiskName = "/disk";

using Bytes = std::vector<unsigned char>;

// One write of the log, or a flush (no bytes).
struct Entry {
  bool flush = false;
  std::uint64_t offset = 0;
  Bytes bytes;
};

// A piece of a write that lies within one block.
struct Piece {
  std::uint64_t offset = 0;
  Bytes bytes;
};

struct Disk {
  int base = -1;
  std::uint64_t size = 0;
  std::map<std::uint64_t, Bytes> blocks;  // block number -> its 4 KiB as written
  int log = -1;
};

Disk disk;

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "qvu_blocklog: %s\n", why.c_str());
  std::exit(2);
}

void ReadBase(std::uint64_t block, unsigned char* into) {
  std::memset(into, 0, Block);
  const std::uint64_t offset = block * Block;
  std::size_t done = 0;
  while (done < Block && offset + done < disk.size) {
    const ssize_t got =
        pread(disk.base, into + done, Block - done, static_cast<off_t>(offset + done));
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
}

Bytes& Written(std::uint64_t block) {
  auto found = disk.blocks.find(block);
  if (found != disk.blocks.end()) return found->second;
  Bytes bytes(Block);
  ReadBase(block, bytes.data());
  return disk.blocks.emplace(block, std::move(bytes)).first->second;
}

void Lay(std::uint64_t offset, const unsigned char* bytes, std::size_t size) {
  while (size > 0) {
    const std::uint64_t block = offset / Block;
    const std::size_t within = offset % Block;
    const std::size_t part = std::min<std::size_t>(size, Block - within);
    std::memcpy(Written(block).data() + within, bytes, part);
    offset += part;
    bytes += part;
    size -= part;
  }
}

void WriteAll(int fd, const void* bytes, std::size_t size) {
  const auto* from = static_cast<const unsigned char*>(bytes);
  while (size > 0) {
    const ssize_t put = write(fd, from, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) Die("cannot write the log");
    from += put;
    size -= static_cast<std::size_t>(put);
  }
}

// The log: 'W', offset and length (8 and 4 bytes, host order), the bytes;
// or 'F' alone.
void LogWrite(std::uint64_t offset, const void* bytes, std::uint32_t size) {
  if (disk.log < 0) return;
  unsigned char head[13];
  head[0] = 'W';
  std::memcpy(head + 1, &offset, 8);
  std::memcpy(head + 9, &size, 4);
  WriteAll(disk.log, head, sizeof head);
  WriteAll(disk.log, bytes, size);
}

void LogFlush() {
  if (disk.log >= 0) WriteAll(disk.log, "F", 1);
}

std::vector<Entry> ReadLog(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Die("cannot read " + path);
  std::vector<Entry> entries;
  char kind;
  while (in.get(kind)) {
    Entry entry;
    if (kind == 'F') {
      entry.flush = true;
    } else if (kind == 'W') {
      std::uint32_t size = 0;
      in.read(reinterpret_cast<char*>(&entry.offset), 8);
      in.read(reinterpret_cast<char*>(&size), 4);
      entry.bytes.resize(size);
      in.read(reinterpret_cast<char*>(entry.bytes.data()), size);
      if (!in) Die(path + " ends inside a write");
    } else {
      Die(path + " is no log");
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The pieces written between flushes: epochs[K] follows the Kth flush.
std::vector<std::vector<Piece>> Epochs(const std::vector<Entry>& entries) {
  std::vector<std::vector<Piece>> epochs(1);
  for (const Entry& entry : entries) {
    if (entry.flush) {
      epochs.emplace_back();
      continue;
    }
    std::size_t done = 0;
    while (done < entry.bytes.size()) {
      const std::uint64_t offset = entry.offset + done;
      const std::size_t part =
          std::min<std::size_t>(entry.bytes.size() - done, Block - offset % Block);
      Piece piece;
      piece.offset = offset;
      const auto* from = entry.bytes.data() + done;
      piece.bytes.assign(from, from + part);
      epochs.back().push_back(std::move(piece));
      done += part;
    }
  }
  return epochs;
}

struct Cut {
  std::size_t flushes = 0;
  std::vector<std::size_t> picked;
};

Cut ParseCut(const std::string& text) {
  std::istringstream in(text);
  Cut cut;
  if (!(in >> cut.flushes)) Die("no state: " + text);
  std::size_t index;
  while (in >> index) cut.picked.push_back(index);
  return cut;
}

void LayState(const std::vector<std::vector<Piece>>& epochs, const Cut& cut) {
  if (cut.flushes >= epochs.size()) Die("the log has fewer flushes");
  for (std::size_t k = 0; k < cut.flushes; ++k) {
    for (const Piece& piece : epochs[k]) Lay(piece.offset, piece.bytes.data(), piece.bytes.size());
  }
  const auto& last = epochs[cut.flushes];
  for (std::size_t i : cut.picked) {
    if (i >= last.size()) Die("no such piece");
    Lay(last[i].offset, last[i].bytes.data(), last[i].bytes.size());
  }
}

// ---- the FUSE file

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  std::memset(st, 0, sizeof *st);
  if (std::strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0700;
    st->st_nlink = 2;
    return 0;
  }
  if (std::strcmp(path, DiskName) != 0) return -ENOENT;
  st->st_mode = S_IFREG | 0600;
  st->st_nlink = 1;
  st->st_size = static_cast<off_t>(disk.size);
  return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
  if (std::strcmp(path, "/") != 0) return -ENOENT;
  fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
  fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
  fill(buffer, DiskName + 1, nullptr, 0, fuse_fill_dir_flags{});
  return 0;
}

int Open(const char* path, fuse_file_info* fi) {
  if (std::strcmp(path, DiskName) != 0) return -ENOENT;
  // Every write comes here as it is made, none held in a cache.
  fi->direct_io = 1;
  return 0;
}

int Read(const char*, char* into, std::size_t size, off_t at, fuse_file_info*) {
  const auto offset = static_cast<std::uint64_t>(at);
  if (offset >= disk.size) return 0;
  size = std::min<std::uint64_t>(size, disk.size - offset);
  std::size_t done = 0;
  while (done < size) {
    const std::uint64_t block = (offset + done) / Block;
    const std::size_t within = (offset + done) % Block;
    const std::size_t part = std::min<std::size_t>(size - done, Block - within);
    auto found = disk.blocks.find(block);
    if (found != disk.blocks.end()) {
      std::memcpy(into + done, found->second.data() + within, part);
    } else {
      unsigned char bytes[Block];
      ReadBase(block, bytes);
      std::memcpy(into + done, bytes + within, part);
    }
    done += part;
  }
  return static_cast<int>(size);
}

int Write(const char*, const char* bytes, std::size_t size, off_t at, fuse_file_info*) {
  const auto offset = static_cast<std::uint64_t>(at);
  if (offset + size > disk.size) return -ENOSPC;
  LogWrite(offset, bytes, static_cast<std::uint32_t>(size));
  Lay(offset, reinterpret_cast<const unsigned char*>(bytes), size);
  return static_cast<int>(size);
}

int Fsync(const char*, int, fuse_file_info*) {
  LogFlush();
  return 0;
}

// Discards and zeroed ranges arrive as fallocate: written zeros, logged.
int Fallocate(const char*, int mode, off_t at, off_t length, fuse_file_info*) {
  if ((mode & (FALLOC_FL_PUNCH_HOLE | FALLOC_FL_ZERO_RANGE)) == 0) return 0;
  const auto offset = static_cast<std::uint64_t>(at);
  std::uint64_t left = static_cast<std::uint64_t>(length);
  if (offset + left > disk.size) left = disk.size > offset ? disk.size - offset : 0;
  const Bytes zeros(1 << 20, 0);
  for (std::uint64_t done = 0; done < left;) {
    const auto part =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(zeros.size(), left - done));
    LogWrite(offset + done, zeros.data(), part);
    Lay(offset + done, zeros.data(), part);
    done += part;
  }
  return 0;
}

int Serve(int argc, char** argv) {
  if (argc < 4) Die("usage: serve MOUNTPOINT BASE [--log LOG] [--state LOG CUT]");
  const std::string mountPoint = argv[2];
  disk.base = open(argv[3], O_RDONLY | O_CLOEXEC);
  if (disk.base < 0) Die(std::string("cannot open ") + argv[3]);
  struct stat st;
  fstat(disk.base, &st);
  disk.size = static_cast<std::uint64_t>(st.st_size);
  for (int i = 4; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--log" && i + 1 < argc) {
      disk.log = open(argv[++i], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
      if (disk.log < 0) Die(std::string("cannot make ") + argv[i]);
    } else if (option == "--state" && i + 2 < argc) {
      const auto epochs = Epochs(ReadLog(argv[i + 1]));
      LayState(epochs, ParseCut(argv[i + 2]));
      i += 2;
    } else {
      Die("unknown option " + option);
    }
  }
  fuse_operations ops{};
  ops.getattr = GetAttr;
  ops.readdir = ReadDir;
  ops.open = Open;
  ops.read = Read;
  ops.write = Write;
  ops.fsync = Fsync;
  ops.fallocate = Fallocate;
  // One request at a time, so that the log holds them in the order served;
  // in the foreground, so that the caller holds its pid.
  std::vector<std::string> args = {"qvu_blocklog", "-f", "-s", mountPoint};
  std::vector<char*> raw;
  for (auto& arg : args) raw.push_back(arg.data());
  return fuse_main(static_cast<int>(raw.size()), raw.data(), &ops, nullptr);
}

// ---- the crash states

// What a state leaves on the disk, as a key: the blocks that differ from
// the base.
std::string StateKey(const std::vector<std::vector<Piece>>& epochs, const Cut& cut) {
  disk.blocks.clear();
  LayState(epochs, cut);
  std::string key;
  unsigned char base[Block];
  for (const auto& [block, bytes] : disk.blocks) {
    ReadBase(block, base);
    if (std::memcmp(base, bytes.data(), Block) == 0) continue;
    key.append(reinterpret_cast<const char*>(&block), sizeof block);
    key.append(reinterpret_cast<const char*>(bytes.data()), Block);
  }
  return key;
}

std::string CutText(const Cut& cut) {
  std::string text = std::to_string(cut.flushes);
  for (std::size_t i : cut.picked) text += " " + std::to_string(i);
  return text;
}

int States(int argc, char** argv) {
  if (argc < 4) Die("usage: states LOG BASE [--seed N] [--seeded N]");
  unsigned seed = 1;
  std::size_t seeded = 32;
  for (int i = 4; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--seed") {
      seed = static_cast<unsigned>(std::stoul(argv[i + 1]));
    } else if (option == "--seeded") {
      seeded = std::stoul(argv[i + 1]);
    } else {
      Die("unknown option " + option);
    }
  }
  const auto epochs = Epochs(ReadLog(argv[2]));
  disk.base = open(argv[3], O_RDONLY | O_CLOEXEC);
  if (disk.base < 0) Die(std::string("cannot open ") + argv[3]);
  struct stat st;
  fstat(disk.base, &st);
  disk.size = static_cast<std::uint64_t>(st.st_size);

  std::mt19937 random(seed);
  // Each flush's own list of states past it, in the order to try them.
  std::vector<std::vector<Cut>> after(epochs.size());
  for (std::size_t k = 0; k < epochs.size(); ++k) {
    const std::size_t n = epochs[k].size();
    // The whole epoch is the next flush's state, but for the last.
    const bool wholeToo = k + 1 == epochs.size();
    if (n <= 10) {
      const std::uint32_t end = 1u << n;
      for (std::uint32_t mask = 1; mask < end; ++mask) {
        if (mask == end - 1 && !wholeToo) continue;
        Cut cut{k, {}};
        for (std::size_t i = 0; i < n; ++i) {
          if ((mask >> i) & 1u) cut.picked.push_back(i);
        }
        after[k].push_back(std::move(cut));
      }
    } else {
      for (std::size_t length = 1; length <= n; ++length) {
        if (length == n && !wholeToo) continue;
        Cut cut{k, {}};
        for (std::size_t i = 0; i < length; ++i) cut.picked.push_back(i);
        after[k].push_back(std::move(cut));
      }
      for (std::size_t s = 0; s < seeded; ++s) {
        Cut cut{k, {}};
        for (std::size_t i = 0; i < n; ++i) {
          if (random() & 1u) cut.picked.push_back(i);
        }
        after[k].push_back(std::move(cut));
      }
    }
    std::shuffle(after[k].begin(), after[k].end(), random);
  }
  std::set<std::string> seen;
  auto emit = [&](const Cut& cut) {
    if (seen.insert(StateKey(epochs, cut)).second) std::printf("%s\n", CutText(cut).c_str());
  };
  for (std::size_t k = 0; k < epochs.size(); ++k) emit(Cut{k, {}});
  for (std::size_t turn = 0;; ++turn) {
    bool any = false;
    for (std::size_t k = 0; k < epochs.size(); ++k) {
      if (turn < after[k].size()) {
        emit(after[k][turn]);
        any = true;
      }
    }
    if (!any) break;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "serve") return Serve(argc, argv);
  if (verb == "states") return States(argc, argv);
  std::fprintf(stderr,
               "usage: qvu_blocklog serve MOUNTPOINT BASE [--log LOG] [--state LOG CUT]\n"
               "       qvu_blocklog states LOG BASE [--seed N] [--seeded N]\n");
  return 64;
}
