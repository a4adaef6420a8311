/* A host written in C11: the public header must compile as C and the library must
   serve a C program. Exits 0 when every check holds. */
#include <limits.h>
#include <math.h>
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

  /* What a C host cannot catch must not come out: a count no polyline holds and a
     number that is not finite are refused with error code 11 and told in the log. */
  GXHANDLE model = gxDrwGetFirstObject(drawing, 10);
  const double xyBulge[] = {0, 0, 0, 1, 1, 0};
  Check(gxPlineAddVers(NULL, INT_MAX, xyBulge) == 0, "a count of INT_MAX refused");
  Check(gxGetErrorCode() == 11, "error code 11 for the count");
  Check(gxBlockAddLine(model, NAN, 0, 1, 1) == NULL, "a NaN line refused");
  Check(gxGetErrorCode() == 11, "error code 11 for NaN");
  Check(SameText(gxGetErrorStr(), u"Invalid argument"), "error text of code 11");
  char16_t line[128];
  long long last = 0;
  for (long long n = gxLogRead(0, line, 128); n > 0; n = gxLogRead(n, line, 128)) last = n;
  Check(last > 0, "the engine's log has lines");
  Check(gxLogRead(last - 1, line, 128) == last, "the newest line is read again from the one before");
  Check(SameText(line, u"gxBlockAddLine refused: number 1 of its number arguments is NaN or infinite"),
        "the log names the refused call");
  Check(gxBlockAddLine(model, 0, 0, 1, 1) != NULL, "a line of numbers is made");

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
