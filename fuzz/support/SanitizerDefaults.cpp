// The address sanitizer's defaults for every fuzz target; ASAN_OPTIONS
// still overrides each of them.
//
// A quarantine of 16 MB instead of 256 MB: freed memory stays poisoned for
// far longer than one run allocates, so a use after free within a run is
// still caught, but the allocator keeps reusing memory it has touched. With
// the large quarantine every run works on cold, freshly mapped memory, which
// cost the loaders that allocate a node per element (the XML readers, the
// archive) half their speed or more.
extern "C" __attribute__((visibility("default"), used, no_sanitize("address", "undefined"))) const char*
__asan_default_options() {
  return "quarantine_size_mb=16";
}
