/* A host that opens the engine at run time, starts and shuts it down, unloads it and
   exits: nothing of the engine may run once it is unloaded. Then, each in a process
   of its own, hosts that unload the engine after any number of starts and shutdowns
   (more starts than shutdowns, as many, fewer), with and without a drawing made, and
   exit: each must end normally with status 0, since a fault at exit shows only in
   how the process ends. Exits 0 when every step holds. The library's path comes from
   the build. */
#define _POSIX_C_SOURCE 200809L
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

typedef int (*InitializeFn)(void);
typedef int (*UninitializeFn)(int);
typedef void* (*CreateDrawingFn)(void);

/* Through unions: ISO C has no cast from an object pointer to a function pointer. */
typedef struct {
  union { void* object; InitializeFn fn; } init;
  union { void* object; UninitializeFn fn; } uninit;
  union { void* object; CreateDrawingFn fn; } create;
} Exports;

static int Resolve(void* engine, Exports* e) {
  e->init.object = dlsym(engine, "gxInitialize");
  e->uninit.object = dlsym(engine, "gxUninitialize");
  e->create.object = dlsym(engine, "gxCreateDrawing");
  return e->init.fn != NULL && e->uninit.fn != NULL && e->create.fn != NULL;
}

static int StartAndStopTwice(void) {
  for (int round = 0; round < 2; ++round) {
    void* engine = dlopen(VEXTRAL64_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (engine == NULL) {
      fprintf(stderr, "unload host: %s\n", dlerror());
      return 0;
    }
    Exports e;
    if (!Resolve(engine, &e)) {
      fprintf(stderr, "unload host: the start-up exports are missing\n");
      return 0;
    }
    if (e.init.fn() != 1 || e.uninit.fn(0) != 1) {
      fprintf(stderr, "unload host: start-up or shutdown failed in round %d\n", round);
      return 0;
    }
    if (dlclose(engine) != 0) {
      fprintf(stderr, "unload host: %s\n", dlerror());
      return 0;
    }
  }
  return 1;
}

/* The child: n starts, a drawing when asked, m shutdowns, dlclose, exit. */
static void UnloadAfter(int starts, int stops, int drawing) {
  void* engine = dlopen(VEXTRAL64_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  Exports e;
  if (engine == NULL || !Resolve(engine, &e)) _exit(2);
  for (int i = 0; i < starts; ++i) e.init.fn();
  if (drawing && e.create.fn() == NULL) _exit(3);
  for (int i = 0; i < stops; ++i) e.uninit.fn(0);
  if (dlclose(engine) != 0) _exit(4);
  fflush(stdout);
  exit(0); /* the exit handlers run: this is where a fault would show */
}

int main(void) {
  if (!StartAndStopTwice()) return 1;
  static const int cases[][3] = {
      {1, 0, 0}, {2, 1, 0}, {3, 1, 1}, {1, 1, 0}, {2, 2, 1}, {1, 2, 0}, {0, 0, 0}, {0, 1, 1},
  };
  int failed = 0;
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    if (child < 0) {
      perror("unload host: fork");
      return 1;
    }
    if (child == 0) UnloadAfter(cases[i][0], cases[i][1], cases[i][2]);
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
      perror("unload host: waitpid");
      return 1;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      fprintf(stderr, "unload host: %d starts, %d shutdowns%s, unloaded: the process ended %s %d\n", cases[i][0],
              cases[i][1], cases[i][2] ? ", a drawing" : "", WIFSIGNALED(status) ? "by signal" : "with status",
              WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
      failed = 1;
    }
  }
  return failed;
}
