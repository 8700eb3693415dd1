// The cells of the placement grid by their keys (column and row packed in
// one number): an open-addressed table of a power of two slots, each key
// spread over the slots by a multiplicative hash, probed slot after slot.
// A search looks a cell up for every cell a box or a line crosses, far more
// often than a cell is made, so that the look-up is kept to a multiply, a
// shift and a slot or two read in one array, and a cell never made costs
// no room.  A cell once made stays (emptied, not removed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace placement {

template <class Entry>
class CellTable {
 public:
  CellTable() { Rehash(kFirstBits); }

  // The entries of the cell, or nullptr where nothing was ever filed there.
  const std::vector<Entry>* Find(std::int64_t key) const {
    for (std::size_t s = SlotOf(key);; s = (s + 1) & m_mask) {
      const int at = m_slots[s];
      if (at < 0) return nullptr;
      if (m_keys[s] == key) return &m_cells[static_cast<std::size_t>(at)];
    }
  }

  // The entries of the cell, the cell made empty where there was none.
  std::vector<Entry>& At(std::int64_t key) {
    std::size_t s = SlotOf(key);
    for (;; s = (s + 1) & m_mask) {
      const int at = m_slots[s];
      if (at < 0) break;
      if (m_keys[s] == key) return m_cells[static_cast<std::size_t>(at)];
    }
    // At most half the slots taken, so that a probe ends soon.
    if (2 * (m_cells.size() + 1) > m_slots.size()) {
      Rehash(m_bits + 1);
      return At(key);
    }
    m_slots[s] = static_cast<int>(m_cells.size());
    m_keys[s] = key;
    m_cells.emplace_back();
    return m_cells.back();
  }

  // How many cells were made.
  std::size_t Size() const { return m_cells.size(); }

 private:
  static constexpr int kFirstBits = 6;

  std::size_t SlotOf(std::int64_t key) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> (64 - m_bits));
  }

  void Rehash(int bits) {
    m_bits = bits;
    const std::size_t size = std::size_t{1} << bits;
    m_mask = size - 1;
    std::vector<std::int64_t> keys(size, 0);
    std::vector<int> slots(size, -1);
    for (std::size_t old = 0; old < m_slots.size(); ++old) {
      if (m_slots[old] < 0) continue;
      std::size_t s = SlotOf(m_keys[old]);
      while (slots[s] >= 0) s = (s + 1) & m_mask;
      slots[s] = m_slots[old];
      keys[s] = m_keys[old];
    }
    m_keys.swap(keys);
    m_slots.swap(slots);
  }

  int m_bits = 0;
  std::size_t m_mask = 0;
  std::vector<std::int64_t> m_keys;  // per slot: the key of its cell
  std::vector<int> m_slots;          // per slot: its cell, or -1
  std::vector<std::vector<Entry>> m_cells;
};

}  // namespace placement
