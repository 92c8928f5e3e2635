#include "core/filter/substring_set.h"

#include <deque>

namespace mirevo::filter {

SubstringSet::SubstringSet(std::vector<std::string> keywords) : keywords_(std::move(keywords)) {
  for (const auto& k : keywords_) {
    for (unsigned char c : k) {
      if (classOf_[c] == 0) classOf_[c] = static_cast<std::uint8_t>(classes_++);
    }
  }
  // The trie of the keywords; -1 marks a missing edge until the links below fill it in.
  std::vector<std::int32_t> edges(classes_, -1);
  std::vector<bool> accepting(1, false);  // a keyword ends in this state
  for (const auto& k : keywords_) {
    std::size_t state = 0;
    for (unsigned char c : k) {
      std::int32_t& edge = edges[state * classes_ + classOf_[c]];
      if (edge < 0) {
        edge = static_cast<std::int32_t>(accepting.size());
        accepting.push_back(false);
        edges.resize(accepting.size() * classes_, -1);
      }
      state = static_cast<std::size_t>(edges[state * classes_ + classOf_[c]]);
    }
    accepting[state] = true;
  }

  // Breadth first: every missing edge goes where the longest keyword prefix that is also a
  // suffix of the text read so far would go; a state accepts when its fallback does.
  next_.assign(edges.size(), 0);
  std::vector<std::uint32_t> fallback(accepting.size(), 0);
  std::deque<std::size_t> queue;
  for (std::size_t c = 0; c < classes_; ++c) {
    if (edges[c] > 0) {
      next_[c] = static_cast<std::uint32_t>(edges[c]);
      queue.push_back(static_cast<std::size_t>(edges[c]));
    }
  }
  while (!queue.empty()) {
    const std::size_t state = queue.front();
    queue.pop_front();
    if (accepting[fallback[state]]) accepting[state] = true;
    for (std::size_t c = 0; c < classes_; ++c) {
      const std::int32_t child = edges[state * classes_ + c];
      const std::uint32_t viaFallback = next_[fallback[state] * classes_ + c];
      if (child < 0) {
        next_[state * classes_ + c] = viaFallback;
      } else {
        next_[state * classes_ + c] = static_cast<std::uint32_t>(child);
        fallback[static_cast<std::size_t>(child)] = viaFallback;
        queue.push_back(static_cast<std::size_t>(child));
      }
    }
  }
  acceptsEmpty_ = accepting[0];
  for (auto& target : next_) target = static_cast<std::uint32_t>((target * classes_) << 1) | (accepting[target] ? 1u : 0u);
}

bool SubstringSet::containsAnyIn(std::string_view text) const {
  if (acceptsEmpty_) return true;
  if (next_.empty()) return false;
  std::uint32_t row = 0;
  for (unsigned char c : text) {
    const std::uint32_t step = next_[row + classOf_[c]];
    if (step & 1) return true;
    row = step >> 1;
  }
  return false;
}

}  // namespace mirevo::filter
