#pragma once
// The money journal as the screens read it: built once per change of the
// collections it comes from and kept in the store object (Stockage::memoire),
// one part per collection, each checked against that collection's generation.
// A sale recorded rebuilds the sales part only; an operation recorded or
// cancelled here updates the operations part in place. What it answers is
// exactly what the pure functions of journal.hpp give on the same records
// (tests compare both on random histories).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/environnement.hpp"
#include "ui/money/comptes/comptes.hpp"
#include "ui/money/journal/journal.hpp"

namespace kobel {

namespace tresorerie {
struct PartieModale;
struct PartieOperations;
struct PartieMouvements;
struct PartieCreances;
}  // namespace tresorerie

class Tresorerie {
 public:
  // Up to date with the store (parts rebuilt when their collection changed).
  static Tresorerie lire(Environnement& env);
  Tresorerie() = default;

  // soldesComptes of the whole journal.
  std::map<std::string, int64_t> soldes(const std::vector<Compte>& comptes) const;
  // entreesSorties over [debut, fin).
  EntreesSorties entreesSorties(std::string_view debut, std::string_view fin) const;
  // The journal lines of [debut, fin), newest first (the reverse of the
  // journal's order), on one account ("" for all), at most `nombre`.
  std::vector<FluxArgent> lignes(const std::vector<Compte>& comptes, std::string_view debut, std::string_view fin,
                                 std::string_view compteId, size_t nombre = SIZE_MAX) const;
  size_t compter(const std::vector<Compte>& comptes, std::string_view debut, std::string_view fin,
                 std::string_view compteId) const;
  // beneficePeriode over [debut, fin).
  BeneficePeriode benefice(std::string_view debut, std::string_view fin,
                           const std::vector<std::string>& obligationsBenefice = {}) const;
  // A non-cancelled operation by id (nullptr when none).
  const Operation* operation(std::string_view id) const;

 private:
  std::shared_ptr<const tresorerie::PartieModale> ventes_, encaissements_, achats_, paiements_;
  std::shared_ptr<const tresorerie::PartieOperations> operations_;
  std::shared_ptr<const tresorerie::PartieMouvements> mouvements_;
  std::shared_ptr<const tresorerie::PartieCreances> creances_;
};

// Right after this file's own write of one operation (new, or cancelled): when
// the operations part was current at `generationAvant`, the change is applied
// to it; otherwise the next reading rebuilds it.
void tresorerieApresOperation(Environnement& env, uint64_t generationAvant, const Operation& operation,
                              bool annulation);

}  // namespace kobel
