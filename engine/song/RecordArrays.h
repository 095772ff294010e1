#pragma once
// The song's arrays of records (samples and instruments: a few hundred of
// them, up to half a megabyte). Every record is constructed, so the song
// touches every page of an array at once anyway: the pages are faulted in
// together before the records are built (base/PrefaultPages.h). Made by
// NewRecords, freed by DeleteRecords with the same count.
#include <cstddef>
#include <new>

#include "base/PrefaultPages.h"

// n default-constructed records (nullptr for 0).
template <typename T>
T* NewRecords(size_t n) {
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  if (n == 0) return nullptr;
  void* raw = ::operator new(sizeof(T) * n);
  PrefaultPages(raw, sizeof(T) * n);
  T* records = static_cast<T*>(raw);
  for (size_t i = 0; i < n; ++i) new (records + i) T;
  return records;
}

template <typename T>
void DeleteRecords(T*& records, size_t n) {
  if (!records) return;
  for (size_t i = 0; i < n; ++i) records[i].~T();
  ::operator delete(static_cast<void*>(records));
  records = nullptr;
}
