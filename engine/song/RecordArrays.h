#pragma once
// The song's arrays of records (samples and instruments: a few hundred of
// them, up to half a megabyte). Every record is constructed, so the song
// touches every page of an array at once anyway: the pages are faulted in
// together before the records are built (base/PrefaultPages.h). Made by
// NewRecords, freed by DeleteRecords with the same count and the same type
// (the song record holds the arrays by their records).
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

template <typename T, typename Record>
void DeleteRecords(Record*& records, size_t n) {
  if (!records) return;
  T* all = static_cast<T*>(records);
  for (size_t i = 0; i < n; ++i) all[i].~T();
  ::operator delete(static_cast<void*>(all));
  records = nullptr;
}
