/*
 * Hands a job's read or write to the code for the request's file kind and returns that code's
 * result unchanged. Readers and writers kept as objects live on the stack for a single call, so
 * they carry nothing over to the next one; only the project pointer is shared. The two directions
 * cover different kinds: DXF and layered drill can be read but not written, and a kind without a
 * case returns 0 with the job untouched.
 */
#include "app/camfiles/cam_file.h"

#include "app/camfiles/dxf_reader.h"
#include "app/camfiles/gerber_file.h"
#include "app/camfiles/job_file.h"
#include "app/camfiles/layered_drill.h"
#include "app/camfiles/nc3d_file.h"
#include "app/camfiles/stencil_file.h"

int CCAMFile::Read(DVJobData& job, const TCamFileRequest& request) {
  switch (request.nFileKind) {
    case CAMFILE_STENCIL: {
      CCNCFileStencil stencil(m_pPrjSpec);
      return stencil.Load(job, request);
    }
    case CAMFILE_JOB: {
      TJobReader reader{m_pPrjSpec, 0};
      return ReadJobFile(reader, job, request);
    }
    case CAMFILE_GERBER:
    case CAMFILE_GERBERX: {
      CGerberFile gerber(m_pPrjSpec);
      return gerber.Read(job, request);
    }
    case CAMFILE_DXF: {
      CCAMDxfReader dxf(m_pPrjSpec);
      return dxf.Read(job, request);
    }
    case CAMFILE_NC3D: {
      TNc3DReader reader{m_pPrjSpec, 0};
      return ReadNc3DFile(reader, job, request);
    }
    case CAMFILE_LAYERDRILL: {
      TLayeredDrillReader reader(m_pPrjSpec);
      return ReadLayeredDrillFile(reader, job, request);
    }
    default: return 0;
  }
}

int CCAMFile::Write(DVJobData& job, const TCamFileRequest& request) {
  switch (request.nFileKind) {
    case CAMFILE_KMS:
      if (request.bArchive == 1 && request.pArchive) {
        *request.pArchive += "This is a KMS format file which is not supported yet!\n";
      }
      // KMS counts as written even without an archive, when no file is opened or created.
      return 1;
    case CAMFILE_STENCIL: {
      CCNCFileStencil stencil(m_pPrjSpec);
      return stencil.Save(job, request);
    }
    case CAMFILE_JOB: return WriteJobFile(job, request);
    case CAMFILE_GERBER:
    case CAMFILE_GERBERX: {
      CGerberFile gerber(m_pPrjSpec);
      return gerber.Write(job, request);
    }
    case CAMFILE_NC3D: return WriteNc3DFile(job, request);
    default: return 0;
  }
}
