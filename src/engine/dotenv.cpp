/*
 * Parses NAME=VALUE text into a map and copies permitted entries into the process environment.
 * ParseEnvFile has no side effects and stops at the first bad line; LoadEnvFile reads the file,
 * parses all of it and only then sets variables.
 */
#include "engine/dotenv.hpp"

#include "engine/os.hpp"

namespace engine {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

Result<std::map<std::string, std::string>> ParseEnvFile(std::string_view text) {
  std::map<std::string, std::string> vars;
  int line_no = 0;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // The last line may lack a newline; text then becomes empty, which ends the loop.
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++line_no;
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;
    if (line.substr(0, 7) == "export ") line = Trim(line.substr(7));
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return Fail(Errorf("line {}: missing \"=\"", line_no));
    std::string name(Trim(line.substr(0, eq)));
    if (name.empty()) return Fail(Errorf("line {}: empty variable name", line_no));
    std::string_view raw = Trim(line.substr(eq + 1));
    std::string value;
    if (!raw.empty() && (raw.front() == '"' || raw.front() == '\'')) {
      char q = raw.front();
      std::size_t i = 1;
      bool closed = false;
      for (; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == q) {
          closed = true;
          break;
        }
        // Only double quotes know escapes. The character after the backslash is consumed here, so
        // \" does not close the value; n becomes a newline and others stand for themselves.
        if (q == '"' && c == '\\' && i + 1 < raw.size()) {
          char e = raw[++i];
          value.push_back(e == 'n' ? '\n' : e);
          continue;
        }
        value.push_back(c);
      }
      if (!closed) return Fail(Errorf("line {}: unterminated quoted value", line_no));
    } else {
      // The space is part of the match, so a#b #c gives a#b. Without a match, hash is npos and the
      // whole value is kept.
      std::size_t hash = raw.find(" #");
      value = std::string(Trim(raw.substr(0, hash)));
    }
    // A name given twice keeps its last value.
    vars[name] = value;
  }
  return vars;
}

Result<void> LoadEnvFile(const std::string& path, const std::set<std::string, std::less<>>& allowed) {
  auto text = ReadRegularFile(path, kMaxEnvFileBytes);
  if (!text) return Fail(text.error());
  auto vars = ParseEnvFile(*text);
  // Parse errors carry only a line number, so the path is added here.
  if (!vars) return Fail(Wrapf(vars.error(), "failed to parse {}", path));
  for (const auto& [name, value] : *vars) {
    if (allowed.count(name) && !GetEnvVar(name)) SetEnvVar(name, value);
  }
  return {};
}

}  // namespace engine
