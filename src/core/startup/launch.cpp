#include "core/startup/launch.h"

#include <algorithm>
#include <system_error>

#include "core/fs/files.h"
#include "core/text/utf8.h"

namespace mirevo::startup {

std::string fileUrl(const std::filesystem::path& absolute) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : absolute.string()) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::string_view("/-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::vector<std::string> addressList(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const auto& arg : args) {
    if (out.size() == 20) break;
    if (text::startsWith(arg, "--")) continue;
    const std::string_view trimmed = text::trim(arg);
    if (trimmed.empty()) continue;
    std::filesystem::path p{std::string(trimmed)};
    std::error_code ec;
    if (p.is_absolute() && std::filesystem::exists(p, ec)) {
      out.push_back(fileUrl(p.lexically_normal()));
    } else {
      out.push_back(arg);
    }
  }
  return out;
}

bool writeHandover(const std::filesystem::path& inbox, const std::vector<std::string>& lines, std::int64_t nowNs,
                   long pid) {
  std::error_code ec;
  std::filesystem::create_directories(inbox, ec);
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) text += '\n';
    text += lines[i];
  }
  const std::string stem = std::to_string(nowNs) + "-" + std::to_string(pid);
  const auto tmp = inbox / (stem + ".tmp");
  if (!fs::writeFile(tmp, text)) {
    std::filesystem::remove(tmp, ec);
    return false;
  }
  std::filesystem::rename(tmp, inbox / (stem + ".txt"), ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

std::vector<std::string> takeHandovers(const std::filesystem::path& inbox, std::size_t maxFiles,
                                       std::size_t maxLines) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(inbox, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".txt" && it->is_regular_file(ec)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return a.filename().string() < b.filename().string();
  });
  if (files.size() > maxFiles) files.resize(maxFiles);
  std::vector<std::string> out;
  for (const auto& file : files) {
    auto content = fs::readFile(file);
    std::filesystem::remove(file, ec);
    if (!content) continue;
    std::size_t taken = 0, start = 0;
    while (start <= content->size() && taken < maxLines) {
      std::size_t end = content->find('\n', start);
      if (end == std::string::npos) end = content->size();
      std::string_view line(content->data() + start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      line = text::trim(line);
      if (!line.empty()) {
        out.emplace_back(line);
        ++taken;
      }
      start = end + 1;
    }
  }
  return out;
}

std::string crashLine(std::int64_t nowMs, std::string_view details) {
  return "[" + std::to_string(std::max<std::int64_t>(0, nowMs)) + "] Mirevo " + std::string(kVersion) +
         " crashed: " + std::string(details) + "\n";
}

}  // namespace mirevo::startup
