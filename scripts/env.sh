# Sourced by the scripts: the checkout root and the compiler cache settings, so a
# fresh clone in another folder reuses objects built in this one.
CV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR="$CV_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
CV_JOBS=${CV_JOBS:-$(nproc)}
