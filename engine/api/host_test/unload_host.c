/* A host that opens the engine at run time, starts and shuts it down, unloads it and
   exits: nothing of the engine may run once it is unloaded. Exits 0 when every step
   holds. The library's path comes from the build. */
#include <dlfcn.h>
#include <stdio.h>

typedef int (*InitializeFn)(void);
typedef int (*UninitializeFn)(int);

int main(void) {
  for (int round = 0; round < 2; ++round) {
    void* engine = dlopen(VEXTRAL64_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (engine == NULL) {
      fprintf(stderr, "unload host: %s\n", dlerror());
      return 1;
    }
    /* Through a union: ISO C has no cast from an object pointer to a function pointer. */
    union { void* object; InitializeFn fn; } init = { dlsym(engine, "gxInitialize") };
    union { void* object; UninitializeFn fn; } uninit = { dlsym(engine, "gxUninitialize") };
    if (init.fn == NULL || uninit.fn == NULL) {
      fprintf(stderr, "unload host: the start-up exports are missing\n");
      return 1;
    }
    if (init.fn() != 1 || uninit.fn(0) != 1) {
      fprintf(stderr, "unload host: start-up or shutdown failed in round %d\n", round);
      return 1;
    }
    if (dlclose(engine) != 0) {
      fprintf(stderr, "unload host: %s\n", dlerror());
      return 1;
    }
  }
  return 0;
}
