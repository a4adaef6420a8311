// libgerbv as the reference parser of the Gerber benchmarks (see gerbv_parser.h).
#include "bench/camfiles/gerbv_parser.h"

#include <time.h>

#include <gerbv.h>

namespace bench {

namespace {

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

TGerbvRead GerbvRead(const char* path, double& parseSeconds) {
  TGerbvRead result;
  gerbv_project_t* project = gerbv_create_project();
  const double start = ThreadSeconds();
  gerbv_open_layer_from_filename(project, path);
  parseSeconds = ThreadSeconds() - start;
  // A file that does not parse leaves no layer behind.
  if (project->last_loaded >= 0 && project->file[0] && project->file[0]->image) {
    const gerbv_image_t* image = project->file[0]->image;
    result.nets = 0;
    for (const gerbv_net_t* net = image->netlist; net; net = net->next) ++result.nets;
    for (const gerbv_aperture_t* aperture : image->aperture) result.apertures += aperture != nullptr;
  }
  gerbv_destroy_project(project);
  return result;
}

}  // namespace bench
