// Whole-tank folded-plate model of flat shell elements (see shell.h): the
// model built (checks, mesh, stiffness, factorisation, recovery set-up) and
// its loadings solved and combined.  The mesh, the element, the assembly and
// the moment recovery have files of their own (shell_mesh.cpp,
// shell_element.cpp, shell_assembly.cpp, shell_moments.cpp).
//
// Internal units: N and mm.  Pressures in kPa are 1e-3 N/mm², line loads in
// kN/m are N/mm, point loads in kN are 1e3 N, the subgrade modulus in kN/m³
// is 1e-6 N/mm³, and moments in N·mm/mm are 1e-3 kN·m/m.
#include "platform/analysis/shell.h"

#include "platform/analysis/shell_internal.h"

#include "platform/analysis/blas.h"
#include "platform/analysis/cholesky.h"
#include "platform/analysis/parallel.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>

namespace analysis {

namespace {

// A pivot of the factorised stiffness below this fraction of its diagonal
// entry marks a mechanism.
constexpr double kPivotTolerance = 1e-12;
// Loadings solved together through the factor: wide enough that the
// factor is read once for many of them, narrow enough that the block's
// right-hand sides and displacements stay small beside the factor.
constexpr int kSolveBlock = 32;
// The basic loadings of SolveCombined are few and their nodal moments are
// all kept until the combinations are summed: a narrower block keeps the
// solve's vectors beside them small (the factor is read a few more times).
constexpr int kBasicSolveBlock = 8;
// Blocks of basic loadings solved at the same time on the worker threads.
// Each solve streams the whole factor from memory, so that a few at once
// take most of the memory's bandwidth, and each holds its block's
// right-hand sides and scratch (some 100 bytes per unknown) beside the
// factor and the basic loadings' moments: two keep the model's peak of
// memory where the factorisation puts it.
constexpr int kBlocksAtOnce = 2;
// Why a model whose last solve freed its factorisation solves no more.
constexpr const char* kFactorFreed = "the model's factorisation was freed after its last solve";

// Frees a block of LargeAlloc.
struct FreeBlock {
  void operator()(double* block) const { std::free(block); }
};

// The bits of a board's loads and self-weight factor, as a key.
void LoadKey(const PlateLoadCase& lc, double selfWeightFactor, std::string& key) {
  key.clear();
  const auto add = [&key](double v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
  add(selfWeightFactor);
  for (const PlateAreaLoad& a : lc.areas)
    for (double v : {a.q0, a.gx, a.gy, a.gxy, a.x0, a.y0, a.x1, a.y1}) add(v);
  key.push_back('|');
  for (const PlatePointLoad& p : lc.points)
    for (double v : {p.x, p.y, p.p}) add(v);
  key.push_back('|');
  for (const PlateLineLoad& li : lc.lines)
    for (double v : {li.x0, li.y0, li.x1, li.y1, li.p0, li.p1}) add(v);
}

// Zero moments with one entry per board and per board edge.
TankCaseMoments ZeroMoments(const std::vector<std::size_t>& edgeCounts) {
  TankCaseMoments out(edgeCounts.size());
  for (std::size_t b = 0; b < edgeCounts.size(); ++b) out[b].edges.assign(edgeCounts[b], MomentRange{});
  return out;
}

}  // namespace

ShellTankModel::ShellTankModel(const std::vector<BoardPtr>& boards, const std::vector<double>& elasticModuli,
                               const ShellOptions& options) {
  Build(boards, elasticModuli, options, {});
}

ShellTankModel::ShellTankModel(const std::vector<BoardPtr>& boards, const std::vector<double>& elasticModuli,
                               const ShellOptions& options, const std::vector<ShellLineSupport>& supports) {
  Build(boards, elasticModuli, options, supports);
}

ShellTankModel::~ShellTankModel() = default;

int ShellTankModel::Unknowns() const { return m_impl ? m_impl->unknowns : 0; }
int ShellTankModel::Nodes() const { return m_impl ? static_cast<int>(m_impl->nodePos.size()) : 0; }
int ShellTankModel::Elements() const { return m_impl ? static_cast<int>(m_impl->elements.size()) : 0; }

void ShellTankModel::Build(const std::vector<BoardPtr>& boards, const std::vector<double>& elasticModuli,
                           const ShellOptions& options, const std::vector<ShellLineSupport>& supports) {
  auto fail = [this](SolveStatus status, std::string why) {
    m_status = status;
    m_reason = std::move(why);
    m_impl.reset();
  };
  m_edgeCounts.clear();
  for (const BoardPtr& board : boards) m_edgeCounts.push_back(board ? board->GetEdges().size() : 0);
  if (boards.empty()) return fail(SolveStatus::InvalidInput, "the tank has no board to analyse");
  if (elasticModuli.size() != boards.size())
    return fail(SolveStatus::InvalidInput, "one elastic modulus per board is needed");
  if (!(options.poisson > -1.0 && options.poisson < 0.5))
    return fail(SolveStatus::InvalidInput, "Poisson's ratio must lie between -1 and 0.5");
  if (!(options.elementSize == 0.0 || options.elementSize > 1.0) || !Finite(options.elementSize))
    return fail(SolveStatus::InvalidInput, "the element size must be 0 (from the boards) or a finite length above 1 mm");
  if (options.elementSize == 0.0 && options.minElementsAcross < 1)
    return fail(SolveStatus::InvalidInput, "at least one element across a board is needed");
  if (!(options.subgradeModulus >= 0.0) || !Finite(options.subgradeModulus))
    return fail(SolveStatus::InvalidInput, "the subgrade modulus must be finite and not negative");
  if (!Finite(options.unitWeight)) return fail(SolveStatus::InvalidInput, "the unit weight is not finite");

  auto impl = std::make_unique<Impl>();
  impl->options = options;
  const double mergeTol = options.elementSize > 0 ? std::min(10.0, options.elementSize / 20.0) : 10.0;
  const auto progress = [&options](int percent, const std::string& step) {
    if (options.progress) options.progress(percent, step);
  };
  progress(0, "meshing");

  // The boards meshed, joined and held (shell_mesh.cpp).
  std::vector<char> supported;
  {
    SolveStatus status = SolveStatus::Ok;
    std::string why;
    if (!Impl::MeshBoards(impl.get(), boards, elasticModuli, options, supports, mergeTol, supported, status, why))
      return fail(status, std::move(why));
  }

  // Number the unknowns, assemble and factorise.
  progress(10, "assembling the stiffness (" + std::to_string(impl->elements.size()) + " elements)");
  int count = 0;
  for (int& e : impl->eq) e = e < 0 ? -1 : count++;
  impl->unknowns = count;
  if (count == 0) return fail(SolveStatus::InvalidInput, "every unknown of the model is held");
  Eigen::SparseMatrix<double> k;
  Impl::Stiffness(impl.get(), options, k);
  std::string why;
  progress(20, "ordering the stiffness");
  if (!impl->cholesky.Analyse(k, why)) return fail(SolveStatus::Singular, "the tank's stiffness: " + why);
  progress(30, "factorising the stiffness (" + std::to_string(count) + " unknowns)");
  // The stiffness is freed once the factorisation has its own permuted
  // copy: the factor, the largest block of the model, is never held beside
  // two copies of it.
  if (!impl->cholesky.FactoriseReleasing(k, kPivotTolerance, why))
    return fail(SolveStatus::Singular, "the tank's stiffness could not be factorised: " + why);

  // How every node's moment is recovered from the Gauss point values
  // (worked out after the factorisation, whose peak of memory need not
  // carry them).
  Impl::SetUpRecovery(impl.get(), supported);

  FreeStorage(impl->nodeGrid);  // the grid positions served the meshing only
  m_impl = std::move(impl);
  m_status = SolveStatus::Ok;
  m_reason.clear();
}

ShellResult ShellTankModel::SolveDetailed(const TankCaseLoads& loads, double selfWeightFactor) const {
  ShellResult result;
  auto fail = [&](SolveStatus status, std::string why) {
    result.m_status = status;
    result.m_reason = std::move(why);
    result.m_moments = ZeroMoments(m_edgeCounts);
    result.m_nodes.clear();
    return result;
  };
  if (m_status != SolveStatus::Ok || !m_impl) return fail(m_status, m_reason);
  if (loads.size() != m_impl->boards.size())
    return fail(SolveStatus::InvalidInput, "one load case per board is needed");
  if (!Finite(selfWeightFactor)) return fail(SolveStatus::InvalidInput, "the self-weight factor is not finite");
  if (!m_impl->cholesky.Factorised()) return fail(SolveStatus::InvalidInput, kFactorFreed);
  Eigen::VectorXd f;
  std::string why;
  if (!m_impl->Load(loads, selfWeightFactor, f, why)) return fail(SolveStatus::InvalidInput, why);
  Eigen::MatrixXd x;
  if (!m_impl->cholesky.Solve(f, x))
    return fail(SolveStatus::Singular, "the tank's stiffness is too ill-conditioned to solve");
  ShellTankModel::Impl::FillScratch scratch;
  m_impl->Fill(x.col(0), result, scratch);
  result.m_status = SolveStatus::Ok;
  result.m_reason.clear();
  return result;
}

bool ShellTankModel::Impl::SolveBlocks(const std::vector<ShellLoading>& loadings, int block, bool reuseBoardLoads,
                                       const std::function<void(std::size_t, const Eigen::Ref<const Eigen::VectorXd>&)>& take,
                                       int progressFrom, int progressTo, SolveStatus& status,
                                       std::string& reason) const {
  const int n = static_cast<int>(loadings.size());
  const std::size_t boardCount = boards.size();
  if (!CheckLoadings(loadings, status, reason)) return false;
  // The loadings are solved a block at a time: the block's right-hand sides
  // through the factor together, then handed on one by one, and the
  // block's vectors are overwritten by the next.  A board's nodal forces
  // depend on its own loads and the self-weight factor alone, and the
  // loadings (cell patterns, combinations) repeat them board by board: each
  // is worked out once where they are kept.
  std::vector<std::unordered_map<std::string, std::vector<double>>> kept(boardCount);
  std::vector<std::vector<double>> current(reuseBoardLoads ? 0 : boardCount);
  Eigen::VectorXd scratch = Eigen::VectorXd::Zero(6 * static_cast<Eigen::Index>(nodePos.size()));
  std::vector<const std::vector<double>*> parts(boardCount);
  std::string key;
  Eigen::MatrixXd f;
  for (int first = 0; first < n; first += block) {
    const int width = std::min(block, n - first);
    f.resize(unknowns, width);
    for (int j = 0; j < width; ++j) {
      const ShellLoading& l = loadings[static_cast<std::size_t>(first + j)];
      for (std::size_t b = 0; b < boardCount; ++b) {
        if (!reuseBoardLoads) {
          if (!BoardLoad(b, &l.loads[b], l.selfWeightFactor, scratch, current[b], reason)) {
            status = SolveStatus::InvalidInput;
            return false;
          }
          parts[b] = &current[b];
          continue;
        }
        LoadKey(l.loads[b], l.selfWeightFactor, key);
        const auto [at, added] = kept[b].try_emplace(key);
        if (added && !BoardLoad(b, &l.loads[b], l.selfWeightFactor, scratch, at->second, reason)) {
          kept[b].erase(at);
          status = SolveStatus::InvalidInput;
          return false;
        }
        parts[b] = &at->second;
      }
      if (!Assemble(parts, scratch, f.col(j).data(), reason)) {
        status = SolveStatus::InvalidInput;
        return false;
      }
    }
    if (!cholesky.SolveInPlace(f)) {
      reason = "the tank's stiffness is too ill-conditioned to solve";
      status = SolveStatus::Singular;
      return false;
    }
    for (int j = 0; j < width; ++j) {
      take(static_cast<std::size_t>(first + j), f.col(j));
    }
    if (options.progress)
      options.progress(progressFrom + static_cast<int>((progressTo - progressFrom) * (first + width) / n),
                       "moments of " + std::to_string(first + width) + " of " + std::to_string(n) + " load cases");
  }
  status = SolveStatus::Ok;
  return true;
}

bool ShellTankModel::Impl::CheckLoadings(const std::vector<ShellLoading>& loadings, SolveStatus& status,
                                         std::string& reason) const {
  if (!cholesky.Factorised()) {
    reason = kFactorFreed;
    status = SolveStatus::InvalidInput;
    return false;
  }
  for (const ShellLoading& l : loadings) {
    if (l.loads.size() != boards.size()) {
      reason = "one load case per board is needed";
      status = SolveStatus::InvalidInput;
      return false;
    }
    if (!Finite(l.selfWeightFactor)) {
      reason = "the self-weight factor is not finite";
      status = SolveStatus::InvalidInput;
      return false;
    }
  }
  return true;
}

bool ShellTankModel::Impl::SolveBlocksInParallel(
    const std::vector<ShellLoading>& loadings, int block,
    const std::function<void(std::size_t, const Eigen::Ref<const Eigen::VectorXd>&, FillScratch&)>& take,
    int progressFrom, int progressTo, SolveStatus& status, std::string& reason) const {
  if (!CheckLoadings(loadings, status, reason)) return false;
  const int n = static_cast<int>(loadings.size());
  const std::size_t boardCount = boards.size();
  // Per loading of a block (or per block): the nodal forces' scratch and
  // the boards' forces, and the scratch of the moment recovery.
  struct Scratch {
    Eigen::VectorXd forces;
    std::vector<std::vector<double>> boards;
    std::vector<const std::vector<double>*> parts;
    FillScratch fill;
    SolveStatus status = SolveStatus::Ok;
    std::string reason;
  };
  // Loading i's right-hand side in f (a column of `unknowns` values); false
  // with the reason in the scratch.
  const auto rightHandSide = [&](std::size_t i, Scratch& s, double* f) {
    const ShellLoading& l = loadings[i];
    if (s.forces.size() == 0) s.forces = Eigen::VectorXd::Zero(6 * static_cast<Eigen::Index>(nodePos.size()));
    s.boards.resize(boardCount);
    s.parts.resize(boardCount);
    for (std::size_t b = 0; b < boardCount; ++b) {
      if (!BoardLoad(b, &l.loads[b], l.selfWeightFactor, s.forces, s.boards[b], s.reason)) {
        // The scratch is left as it was (zero) only by good loads.
        s.forces.setZero();
        s.status = SolveStatus::InvalidInput;
        return false;
      }
      s.parts[b] = &s.boards[b];
    }
    const bool ok = Assemble(s.parts, s.forces, f, s.reason);
    if (!ok) s.status = SolveStatus::InvalidInput;
    // The boards' forces are in the right-hand side now: their memory is
    // not held beside the solve's.
    FreeStorage(s.boards);
    return ok;
  };
  const auto report = [&](int done) {
    if (options.progress)
      options.progress(progressFrom + static_cast<int>((progressTo - progressFrom) * done / n),
                       "moments of " + std::to_string(done) + " of " + std::to_string(n) + " load cases");
  };
  const int threads = WorkerThreads();
  const int blocks = (n + block - 1) / block;
  if (threads > 1 && blocks > 1 && BlasThreadSafe()) {
    // Whole blocks on the threads, kBlocksAtOnce at a time at most: a
    // block's right-hand sides, their solve (with the block's own
    // workspaces, the factor only read) and their moments.  A block's
    // solutions are those of the same block solved alone.
    struct BlockScratch {
      Eigen::MatrixXd f;
      SolveScratch solve;
      Scratch loading;
    };
    // As few blocks at a time as take no more rounds.
    const int atOnce = std::min({threads, blocks, kBlocksAtOnce});
    const int rounds = (blocks + atOnce - 1) / atOnce;
    std::vector<BlockScratch> slots(static_cast<std::size_t>((blocks + rounds - 1) / rounds));
    for (int firstBlock = 0; firstBlock < blocks; firstBlock += static_cast<int>(slots.size())) {
      const int round = std::min(static_cast<int>(slots.size()), blocks - firstBlock);
      ParallelFor(static_cast<std::size_t>(round), [&](std::size_t k) {
        BlockScratch& slot = slots[k];
        Scratch& s = slot.loading;
        const int first = (firstBlock + static_cast<int>(k)) * block;
        const int width = std::min(block, n - first);
        slot.f.resize(unknowns, width);
        for (int j = 0; j < width; ++j)
          if (!rightHandSide(static_cast<std::size_t>(first + j), s, slot.f.col(j).data())) return;
        if (!cholesky.SolveInPlace(slot.f, slot.solve)) {
          s.reason = "the tank's stiffness is too ill-conditioned to solve";
          s.status = SolveStatus::Singular;
          return;
        }
        for (int j = 0; j < width; ++j) take(static_cast<std::size_t>(first + j), slot.f.col(j), s.fill);
      });
      for (int k = 0; k < round; ++k) {
        const Scratch& s = slots[static_cast<std::size_t>(k)].loading;
        if (s.status != SolveStatus::Ok) {
          status = s.status;
          reason = s.reason;
          return false;
        }
      }
      report(std::min(n, (firstBlock + round) * block));
    }
    status = SolveStatus::Ok;
    return true;
  }
  // One block at a time, the BLAS called from one thread: the block's
  // right-hand sides a loading on each thread, the block's solve, then its
  // moments a loading on each thread.
  std::vector<Scratch> scratch(static_cast<std::size_t>(std::min(block, n)));
  Eigen::MatrixXd f;
  for (int first = 0; first < n; first += block) {
    const int width = std::min(block, n - first);
    f.resize(unknowns, width);
    ParallelFor(static_cast<std::size_t>(width), [&](std::size_t j) {
      rightHandSide(static_cast<std::size_t>(first) + j, scratch[j], f.col(static_cast<Eigen::Index>(j)).data());
    });
    for (int j = 0; j < width; ++j)
      if (scratch[static_cast<std::size_t>(j)].status != SolveStatus::Ok) {
        status = scratch[static_cast<std::size_t>(j)].status;
        reason = scratch[static_cast<std::size_t>(j)].reason;
        return false;
      }
    if (!cholesky.SolveInPlace(f)) {
      reason = "the tank's stiffness is too ill-conditioned to solve";
      status = SolveStatus::Singular;
      return false;
    }
    ParallelFor(static_cast<std::size_t>(width), [&](std::size_t j) {
      take(static_cast<std::size_t>(first) + j, f.col(static_cast<Eigen::Index>(j)), scratch[j].fill);
    });
    report(first + width);
  }
  status = SolveStatus::Ok;
  return true;
}

SolveStatus ShellTankModel::SolveAll(const std::vector<ShellLoading>& loadings, std::vector<TankCaseMoments>& out,
                                     std::string& reason) const {
  out.assign(loadings.size(), ZeroMoments(m_edgeCounts));
  if (m_status != SolveStatus::Ok || !m_impl) {
    reason = m_reason;
    return m_status;
  }
  if (m_impl->options.progress) m_impl->options.progress(50, "solving " + std::to_string(loadings.size()) + " load cases");
  // Only the moments of each loading are kept.
  ShellResult r;
  Impl::FillScratch fillScratch;
  SolveStatus status = SolveStatus::Ok;
  const bool ok = m_impl->SolveBlocks(
      loadings, kSolveBlock, true,
      [&](std::size_t i, const Eigen::Ref<const Eigen::VectorXd>& x) {
        m_impl->Fill(x, r, fillScratch);
        out[i] = std::move(r.m_moments);
      },
      50, 90, status, reason);
  if (!ok) {
    out.assign(loadings.size(), ZeroMoments(m_edgeCounts));
    return status;
  }
  reason.clear();
  return SolveStatus::Ok;
}

SolveStatus ShellTankModel::SolveCombined(const std::vector<ShellLoading>& basics,
                                          const std::vector<ShellCombination>& combinations,
                                          std::vector<TankCaseMoments>& out, std::string& reason) const {
  return SolveCombined(basics, combinations, out, reason, nullptr);
}

SolveStatus ShellTankModel::SolveCombinedReleasing(const std::vector<ShellLoading>& basics,
                                                   const std::vector<ShellCombination>& combinations,
                                                   std::vector<TankCaseMoments>& out, std::string& reason) {
  SparseCholesky* factor = m_impl ? &m_impl->cholesky : nullptr;
  const SolveStatus status = SolveCombined(basics, combinations, out, reason, factor);
  if (factor != nullptr) factor->Release();
  return status;
}

SolveStatus ShellTankModel::SolveCombined(const std::vector<ShellLoading>& basics,
                                          const std::vector<ShellCombination>& combinations,
                                          std::vector<TankCaseMoments>& out, std::string& reason,
                                          SparseCholesky* release) const {
  // The combinations' moments are sized only when they are summed: while
  // the basic loadings are solved, the factor and the basics' moments are
  // the model's memory.
  out.clear();
  const auto fail = [&](SolveStatus status) {
    out.assign(combinations.size(), ZeroMoments(m_edgeCounts));
    return status;
  };
  if (m_status != SolveStatus::Ok || !m_impl) {
    reason = m_reason;
    return fail(m_status);
  }
  // Every combination names basic loadings that exist and, as its base, an
  // earlier combination; a base is used until its last taker.
  std::vector<std::size_t> lastUse(combinations.size(), 0);
  for (std::size_t i = 0; i < combinations.size(); ++i) {
    const ShellCombination& c = combinations[i];
    if (c.base >= 0) {
      if (static_cast<std::size_t>(c.base) >= i) {
        reason = "a combination's base must come before it";
        return fail(SolveStatus::InvalidInput);
      }
      lastUse[static_cast<std::size_t>(c.base)] = i;
    }
    for (const ShellTerm& t : c.terms)
      if (t.basic >= basics.size() || !Finite(t.factor)) {
        reason = "a combination names no basic loading or has a factor that is not finite";
        return fail(SolveStatus::InvalidInput);
      }
  }
  const Impl& impl = *m_impl;
  const std::size_t boardCount = impl.boards.size();
  std::vector<std::size_t> offset(boardCount + 1, 0);
  for (std::size_t b = 0; b < boardCount; ++b) offset[b + 1] = offset[b] + impl.ProjectedSize(b);
  const std::size_t width = offset[boardCount];
  if (impl.options.progress) impl.options.progress(50, "solving " + std::to_string(basics.size()) + " basic loadings");
  // The moments of every basic loading in the directions the extremes are
  // taken in (Project), one loading after the other; every value is
  // written by its loading's solve before the combinations read it, so the
  // block is not zeroed first (LargeAlloc).
  const std::unique_ptr<double[], FreeBlock> nodalBlock(
      static_cast<double*>(LargeAlloc(sizeof(double) * width * basics.size())));
  if (!nodalBlock) throw std::bad_alloc();
  double* const nodal = nodalBlock.get();
  SolveStatus status = SolveStatus::Ok;
  const bool ok = impl.SolveBlocksInParallel(
      basics, kBasicSolveBlock,
      [&](std::size_t i, const Eigen::Ref<const Eigen::VectorXd>& x, Impl::FillScratch& fillScratch) {
        impl.Displacements(x, fillScratch.u);
        for (std::size_t b = 0; b < boardCount; ++b) {
          fillScratch.nodal.resize(3 * impl.boards[b].nodes.size());
          impl.NodalMoments(b, fillScratch.u, fillScratch, fillScratch.nodal.data());
          impl.Project(b, fillScratch.nodal.data(), nodal + i * width + offset[b]);
        }
      },
      50, 80, status, reason);
  if (!ok) return fail(status);
  if (release != nullptr) release->Release();
  if (impl.options.progress)
    impl.options.progress(80, "combining " + std::to_string(combinations.size()) + " load cases");
  out.assign(combinations.size(), TankCaseMoments(boardCount));
  // The combinations: the linear model's moments add up.  Board by board
  // (the boards on the worker threads), every combination in turn: a
  // board's values of the basic loadings stay in the cache while its
  // combinations are summed and their extremes taken; a combination that
  // a later one builds on keeps the board's sum until its last taker.
  ParallelFor(boardCount, [&](std::size_t b) {
    const std::size_t from = offset[b], count = offset[b + 1] - offset[b];
    std::unordered_map<std::size_t, std::vector<double>> bases;
    std::vector<double> slice;
    for (std::size_t i = 0; i < combinations.size(); ++i) {
      const ShellCombination& c = combinations[i];
      const double* base = c.base >= 0 ? bases.at(static_cast<std::size_t>(c.base)).data() : nullptr;
      double* sum = nullptr;
      if (lastUse[i] > i) {
        std::vector<double>& v = bases[i];
        v.resize(count);
        sum = v.data();
      } else {
        slice.resize(count);
        sum = slice.data();
      }
      if (base != nullptr)
        std::copy(base, base + count, sum);
      else
        std::fill(sum, sum + count, 0.0);
      for (const ShellTerm& t : c.terms) {
        const double* v = nodal + t.basic * width + from;
        const double f = t.factor;
        for (std::size_t k = 0; k < count; ++k) sum[k] += f * v[k];
      }
      impl.Extremes(b, sum, out[i][b]);
      if (c.base >= 0 && lastUse[static_cast<std::size_t>(c.base)] == i) bases.erase(static_cast<std::size_t>(c.base));
    }
  });
  reason.clear();
  return SolveStatus::Ok;
}

SolveStatus ShellTankModel::Solve(const TankCaseLoads& loads, double selfWeightFactor, TankCaseMoments& out,
                                  std::string& reason) const {
  ShellResult r = SolveDetailed(loads, selfWeightFactor);
  out = std::move(r.m_moments);
  reason = r.Reason();
  return r.Status();
}

}  // namespace analysis
