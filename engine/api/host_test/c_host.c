/* A host written in C11: the public header must compile as C and the library must
   serve a C program. Exits 0 when every check holds. */
#include <stdio.h>
#include <stdlib.h>
#include <uchar.h>

#include "vextral64.h"

/* fontconfig keeps its configuration and caches for the whole process (the engine
   leaves them to the host), so the leak checker is told they are not ours. */
__attribute__((visibility("default"), used)) const char* __lsan_default_suppressions(void) {
  return "leak:libfontconfig\n";
}

static int failures = 0;

static void Check(int ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "C host: %s failed\n", what);
    ++failures;
  }
}

static int SameText(const char16_t* a, const char16_t* b) {
  if (a == NULL || b == NULL) return 0;
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

int main(void) {
  Check(gxInitialize() == 1, "gxInitialize");
  Check(gxInitialize() == 0, "second gxInitialize");
  Check(SameText(gxStrGet(u"UNDO_EMPTY"), u"Undo buffer is empty"), "default string table");

  GXHANDLE drawing = gxCreateDrawing();
  Check(drawing != NULL, "gxCreateDrawing");
  Check(gxGetErrorCode() == 0, "error code after create");
  Check(gxDrwCountObjects(drawing, 1) == 1, "one layer in a new drawing");
  Check(gxDrwAddLayer(drawing, u"Cut", u"red", NULL, 25) != NULL, "gxDrwAddLayer");
  Check(gxDrwCountObjects(drawing, 1) == 2, "two layers");
  Check(gxDeleteDrawing(drawing) == 1, "gxDeleteDrawing");

  Check(gxDeleteDrawing(NULL) == 0, "null drawing refused");
  Check(gxGetErrorCode() == 1, "error code 1 for a null drawing");
  Check(SameText(gxGetErrorStr(), u"Wrong type of object"), "error text");

  Check(gxUninitialize(0) == 0, "first gxUninitialize");
  Check(gxUninitialize(0) == 1, "last gxUninitialize");
  Check(gxUninitialize(0) == 0, "gxUninitialize without initialisation");
  if (failures == 0) printf("C host: all checks passed\n");
  return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
