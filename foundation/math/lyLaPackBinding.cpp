/*
 * Keeps a table that maps LAPACK routine names to their addresses in the running process.
 * LoadLapackLibrary fills it and performs one small decomposition, LapackEntryPoint looks names up
 * by binary search, and UnloadLapackLibrary empties it again. One mutex guards the addresses and
 * the loaded flag, while the list of names is constant and read without it. The table is separate
 * from the directly linked calls, which work whether or not it is filled.
 */
#include "foundation/math/lyLaPackBinding.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <mutex>

#include "foundation/math/lyLaPackUnit.h"
#include "foundation/math/lyMatrixUnit.h"

namespace {

// Must stay sorted by character code, in which digits come before the underscore and the
// underscore before small letters, or the binary search misses entries. The count must match too:
// too large a number leaves null pointers at the end, which the search would read as strings.
constexpr std::array<const char*, 202> kRoutineNames = {
    "dbdsqr_", "ddisna_", "dgbbrd_", "dgbcon_", "dgbequ_", "dgbrfs_", "dgbsv_",  "dgbsvx_", "dgbtf2_", "dgbtrf_",
    "dgbtrs_", "dgebak_", "dgebal_", "dgebd2_", "dgebrd_", "dgecon_", "dgeequ_", "dgees_",  "dgeesx_", "dgeev_",
    "dgeevx_", "dgegs_",  "dgegv_",  "dgehd2_", "dgehrd_", "dgelq2_", "dgelqf_", "dgels_",  "dgelss_", "dgelsx_",
    "dgeql2_", "dgeqlf_", "dgeqpf_", "dgeqr2_", "dgeqrf_", "dgerfs_", "dgerq2_", "dgerqf_", "dgesv_",  "dgesvd_",
    "dgesvx_", "dgetf2_", "dgetrf_", "dgetri_", "dgetrs_", "dggbak_", "dggbal_", "dggglm_", "dgghrd_", "dgglse_",
    "dggqrf_", "dggrqf_", "dggsvd_", "dggsvp_", "dgtcon_", "dgtrfs_", "dgtsv_",  "dgtsvx_", "dgttrf_", "dgttrs_",
    "dhgeqz_", "dhsein_", "dhseqr_", "dlaed0_", "dlaed1_", "dlaed2_", "dlaed3_", "dlaed4_", "dlaed5_", "dlaed6_",
    "dlaed7_", "dlaed8_", "dlaed9_", "dlaeda_", "dlagtf_", "dlamrg_", "dlasq1_", "dlasq2_", "dlasq3_", "dlasq4_",
    "dlasrt_", "dlatzm_", "dopgtr_", "dopmtr_", "dorg2l_", "dorg2r_", "dorgbr_", "dorghr_", "dorgl2_", "dorglq_",
    "dorgql_", "dorgqr_", "dorgr2_", "dorgrq_", "dorgtr_", "dorm2l_", "dorm2r_", "dormbr_", "dormhr_", "dorml2_",
    "dormlq_", "dormql_", "dormqr_", "dormr2_", "dormrq_", "dormtr_", "dpbcon_", "dpbequ_", "dpbrfs_", "dpbstf_",
    "dpbsv_",  "dpbsvx_", "dpbtf2_", "dpbtrf_", "dpbtrs_", "dpocon_", "dpoequ_", "dporfs_", "dposv_",  "dposvx_",
    "dpotf2_", "dpotrf_", "dpotri_", "dpotrs_", "dppcon_", "dppequ_", "dpprfs_", "dppsv_",  "dppsvx_", "dpptrf_",
    "dpptri_", "dpptrs_", "dptcon_", "dpteqr_", "dptrfs_", "dptsv_",  "dptsvx_", "dpttrf_", "dpttrs_", "dsbev_",
    "dsbevd_", "dsbevx_", "dsbgst_", "dsbgv_",  "dsbtrd_", "dspcon_", "dspev_",  "dspevd_", "dspevx_", "dspgst_",
    "dspgv_",  "dsprfs_", "dspsv_",  "dspsvx_", "dsptrd_", "dsptrf_", "dsptri_", "dsptrs_", "dstebz_", "dstedc_",
    "dstein_", "dsteqr_", "dsterf_", "dstev_",  "dstevd_", "dstevx_", "dsycon_", "dsyev_",  "dsyevd_", "dsyevx_",
    "dsygs2_", "dsygst_", "dsygv_",  "dsyrfs_", "dsysv_",  "dsysvx_", "dsytd2_", "dsytf2_", "dsytrd_", "dsytrf_",
    "dsytri_", "dsytrs_", "dtbcon_", "dtbrfs_", "dtbtrs_", "dtgevc_", "dtgsja_", "dtpcon_", "dtprfs_", "dtptri_",
    "dtptrs_", "dtrcon_", "dtrevc_", "dtrexc_", "dtrrfs_", "dtrsen_", "dtrsna_", "dtrsyl_", "dtrti2_", "dtrtri_",
    "dtrtrs_", "dtzrqf_",
};

// entries[i] belongs to kRoutineNames[i]. Both loaded and entries are touched only with lock held.
struct TLapackBinding {
  std::mutex lock;
  bool loaded = false;
  std::array<void*, kRoutineNames.size()> entries{};
};

// Built on first use, so it is ready even for a call made during static initialisation.
TLapackBinding& Binding() {
  static TLapackBinding binding;
  return binding;
}

}  // namespace

void LoadLapackLibrary() {
  TLapackBinding& b = Binding();
  {
    std::lock_guard<std::mutex> guard(b.lock);
    if (b.loaded) return;
    // The library is linked; its routines are found in the process's global
    // scope. A name that this LAPACK build lacks stays empty.
    for (size_t i = 0; i < kRoutineNames.size(); ++i) b.entries[i] = dlsym(RTLD_DEFAULT, kRoutineNames[i]);
    b.loaded = true;
  }
  // Runs after the lock is released, so another thread may see the table as loaded before this
  // finishes. The result and the info code are discarded.
  TMatrix a(2, 2), u(2, 2), s(2, 2), vt(2, 2);
  a.SetIdentity();
  LapackSVD(a, u, s, vt);
}

// Nothing is unmapped, so addresses handed out earlier stay valid; a later LoadLapackLibrary
// resolves the names afresh.
void UnloadLapackLibrary() {
  TLapackBinding& b = Binding();
  std::lock_guard<std::mutex> guard(b.lock);
  b.entries.fill(nullptr);
  b.loaded = false;
}

bool LapackLibraryLoaded() {
  TLapackBinding& b = Binding();
  std::lock_guard<std::mutex> guard(b.lock);
  return b.loaded;
}

std::span<const char* const> LapackRoutineNames() { return kRoutineNames; }

void* LapackEntryPoint(std::string_view name) {
  auto it = std::lower_bound(kRoutineNames.begin(), kRoutineNames.end(), name,
                             [](const char* entry, std::string_view key) { return std::string_view(entry) < key; });
  // lower_bound gives the first name not less than the one sought, so equality must still be
  // checked: "dgesv" without its underscore lands on "dgesv_" and is refused.
  if (it == kRoutineNames.end() || std::string_view(*it) != name) return nullptr;
  TLapackBinding& b = Binding();
  std::lock_guard<std::mutex> guard(b.lock);
  return b.entries[static_cast<size_t>(it - kRoutineNames.begin())];
}
