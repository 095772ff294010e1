// A library that is no voice renderer: it lacks the GetInfo export.
extern "C" __attribute__((visibility("default"))) int SomethingElse(int) { return 0; }
