// The JPEG video encoder of tarvelkit is built into this test program here
// (once); the other JPEG tests use it through tools/aaf_jpeg.h.
#include "tools/aaf_jpeg.cpp"
