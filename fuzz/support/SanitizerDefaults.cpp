// The address sanitizer's defaults for every fuzz target; ASAN_OPTIONS
// still overrides each of them.
//
// A quarantine of 16 MB instead of 256 MB: freed memory stays poisoned for
// far longer than one run allocates, so a use after free within a run is
// still caught, but the allocator keeps reusing memory it has touched. With
// the large quarantine every run works on cold, freshly mapped memory, which
// cost the loaders that allocate a node per element (the XML readers, the
// archive) half their speed or more.
//
// No allocation stacks (malloc_context_size=0): every bad access is still
// caught and reported with its own stack, but the allocator no longer walks
// and stores the stack of each allocation and free, which was the largest
// single cost of the loaders that build a tree per input (a third of the
// particle description target's runs). Re-run a finding with
// ASAN_OPTIONS=malloc_context_size=30 to see where its memory came from.
extern "C" __attribute__((visibility("default"), used, no_sanitize("address", "undefined"))) const char*
__asan_default_options() {
  return "quarantine_size_mb=16:malloc_context_size=0";
}
