#pragma once
// Test helper (header only, kept out of the library): fills closed outlines by the
// even-odd rule into a grey image, writes it as PNG and has an outside reader
// (zbarimg, dmtxread) decode it, so tests check symbols the way scanners see them.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace symbol_reader {

struct Point {
  double x, y;
};
using Outline = std::vector<Point>;

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> grey;  // top row first
};

/// Fills the outlines (even-odd) into an image of the box [x0, x1] x [y0, y1] at
/// `scale` pixels per unit with a margin of `margin` pixels; `ink` is the grey of
/// the filled area, the rest takes 255 - ink.
inline Image Rasterise(const std::vector<Outline>& outlines, double x0, double y0, double x1, double y1, double scale,
                       int margin, std::uint8_t ink = 0) {
  Image img;
  img.width = static_cast<int>(std::ceil((x1 - x0) * scale)) + 2 * margin;
  img.height = static_cast<int>(std::ceil((y1 - y0) * scale)) + 2 * margin;
  img.grey.assign(static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height),
                  static_cast<std::uint8_t>(255 - ink));
  std::vector<double> xs;
  for (int row = 0; row < img.height; ++row) {
    const double y = y1 - ((row + 0.5) - margin) / scale;
    xs.clear();
    for (const Outline& o : outlines) {
      for (std::size_t i = 0; i < o.size(); ++i) {
        const Point& a = o[i];
        const Point& b = o[(i + 1) % o.size()];
        if ((a.y <= y) == (b.y <= y)) continue;
        xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
      }
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
      const int c0 = std::max(0, static_cast<int>(std::lround((xs[k] - x0) * scale)) + margin);
      const int c1 = std::min(img.width, static_cast<int>(std::lround((xs[k + 1] - x0) * scale)) + margin);
      for (int c = c0; c < c1; ++c) img.grey[static_cast<std::size_t>(row) * static_cast<std::size_t>(img.width) + c] = ink;
    }
  }
  return img;
}

inline void PutBig32(std::string& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
}

inline void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  std::string body(type, 4);
  body += data;
  out += body;
  PutBig32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

/// An 8-bit grey PNG; false when the file cannot be written.
inline bool WritePng(const Image& img, const std::string& path) {
  std::string raw;
  for (int r = 0; r < img.height; ++r) {
    raw.push_back('\0');  // no filter
    raw.append(reinterpret_cast<const char*>(img.grey.data()) + static_cast<std::size_t>(r) * static_cast<std::size_t>(img.width),
               static_cast<std::size_t>(img.width));
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), 6) != Z_OK)
    return false;
  packed.resize(packedSize);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  PutBig32(header, static_cast<std::uint32_t>(img.width));
  PutBig32(header, static_cast<std::uint32_t>(img.height));
  header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", "");
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  return std::fclose(f) == 0 && ok;
}

/// True when the program is on the search path.
inline bool HaveTool(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

/// Runs a program with its arguments (no shell) and returns what it printed on
/// standard output; empty when it could not run.
inline std::string RunTool(const std::vector<std::string>& argv) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string out;
  if (rc == 0) {
    char buf[4096];
    ssize_t n = 0;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  ::close(fds[0]);
  return out;
}

inline std::string TrimEnd(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

/// The text zbarimg reads from the image (UTF-8), empty when it reads none.
inline std::string ReadWithZbar(const std::string& png) {
  // Raw bytes: without a character set header zbar would guess one for byte data.
  return TrimEnd(RunTool({"zbarimg", "--raw", "-q", "-Sbinary", png}));
}

/// The text dmtxread reads from the image, empty when it reads none.
inline std::string ReadWithDmtx(const std::string& png) {
  return TrimEnd(RunTool({"dmtxread", "-N1", "-m", "20000", png}));
}

}  // namespace symbol_reader
