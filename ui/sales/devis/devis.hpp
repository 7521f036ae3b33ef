#pragma once
// Quotes ("devis") and purchase orders ("commande"): documents given to a
// customer before a sale. Neither moves stock nor money; a pending one is
// turned into an invoice (a sale with an FAC number) in one gesture.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/champs.hpp"
#include "ui/core/environnement.hpp"
#include "ui/core/json.hpp"
#include "ui/sales/ventes/ventes.hpp"

namespace kobel {

// The only two kinds: each has its own prefix and counter.
inline constexpr std::string_view TYPE_DEVIS = "devis";
inline constexpr std::string_view TYPE_COMMANDE = "commande";

inline constexpr std::string_view STATUT_OUVERT = "ouvert";      // pending
inline constexpr std::string_view STATUT_CONVERTI = "converti";  // invoiced (final)
inline constexpr std::string_view STATUT_ANNULE = "annulé";      // cancelled (final)

// Days a new quote stays valid when no other number is given.
inline constexpr int VALIDITE_PAR_DEFAUT = 30;

struct DocumentCommercial {
  std::string id;
  std::string type;    // "devis" or "commande"
  std::string numero;  // DEV-2026-000001 or BC-2026-000001
  std::string date;    // ISO instant of recording
  std::string clientId;  // empty: cash customer (stored as null)
  std::vector<LigneVente> lignes;
  int64_t remise = 0;
  int64_t total = 0;
  std::string validite;  // YYYY-MM-DD, last valid day of a quote; empty for an order (stored as null)
  std::string note;
  std::string statut = std::string(STATUT_OUVERT);
  std::string venteNumero;  // the invoice made from it, once "converti"
  Json objet = Json::object();  // as read: unknown fields stay

  bool estDevis() const { return type == TYPE_DEVIS; }
  bool enAttente() const { return statut == STATUT_OUVERT; }
  static DocumentCommercial lire(const Json& j);
  Json versJson() const;
};

// "DEV" for a quote, "BC" for an order.
std::string_view prefixeDocument(std::string_view type);

// What the edit dialog hands over. Lines are kept when their label is not
// blank and their quantity is above 0; each keeps its article, label,
// quantity and unit price rounded to a whole unit, with no line discount.
struct SaisieDocument {
  std::string type;
  std::string clientId;
  std::vector<LigneVente> lignes;
  int64_t remise = 0;                   // whole units, 0 or more
  std::optional<double> validiteJours;  // quote only: whole, at least 1; none: 30
  std::string note;
};
std::vector<LigneVente> lignesRetenues(const std::vector<LigneVente>& lignes);

// Stores a new document, put first: new id, the next number of its kind for
// the current year, date now, status "ouvert", total = totalVente of the kept
// lines and the discount, validity = today + the days (quote) or none (order).
// Every check runs before the write, each an ErreurChamp on its field: the
// type ("devis" or "commande" only); the customer must exist; each kept
// line's quantity, price, label length and article, at the line's field
// ("quantite-<i>", "prix-<i>", "libelle-<i>", "article-<i>", i its index in
// `lignes`); the discount (whole, 0 or more); the
// validity (whole number of days, at least 1); "Ajoutez au moins une ligne."
// when no line is kept or the total is not above 0; the note's length.
DocumentCommercial enregistrerDocument(Environnement& env, const SaisieDocument& nouveau);

// Changes a document's status, with the invoice number (or the previous one
// when none is given). Only "ouvert" -> "converti" (with an invoice number)
// and "ouvert" -> "annulé" are allowed; asking for "annulé" again returns the
// document unchanged. Fails with ErreurMetier in French otherwise.
struct SaisieStatutDocument {
  std::string id;
  std::string statut;  // STATUT_CONVERTI or STATUT_ANNULE
  std::optional<std::string> venteNumero;  // none: the previous one
};
DocumentCommercial changerStatutDocument(Environnement& env, const SaisieStatutDocument& saisie);

// Cancels a pending document at once (the screen's "Annuler", which needs the
// right DROIT_ANNULER): the status becomes "annulé" and an audit event notes
// the number, and the reason when one is given (optional here; one line, at
// most LONGUEUR_LIBELLE characters, checked before the write).
DocumentCommercial annulerDocument(Environnement& env, const SaisieAnnulation& saisie);

struct Facturation {
  Vente vente;
  DocumentCommercial document;
};
// Turns a pending document into an invoice, in one transaction: the document
// is read again from the store and must still be pending ("converti" or
// "annulé" is refused, so a second click or a stale page makes no second
// invoice); the amount paid now (none: the total; negative refused; above the
// total: the total) settles the sale; enregistrerVente records it with origin
// "facture", the document's customer, lines, discount and total, mode
// "Crédit" when nothing is paid else "Espèces", a due date 7 days ahead when
// something remains, no seller and the note "D'après <numero>"; then the
// document becomes "converti" with the invoice number. Every check (the
// document's, the amount's and the sale's) runs before the first write. The
// customer's credit ceiling is not applied here, and an expired quote can
// still be invoiced.
struct SaisieFacturation {
  std::string documentId;
  std::optional<int64_t> paye;  // whole units; none: the total
};
Facturation facturerDocument(Environnement& env, const SaisieFacturation& saisie);

// ---- reading ----------------------------------------------------------------

std::optional<DocumentCommercial> chercherDocument(Environnement& env, std::string_view id);
size_t nombreDocuments(Environnement& env);
// Documents [debut, debut + nombre) newest first.
std::vector<DocumentCommercial> pageDocuments(Environnement& env, size_t debut, size_t nombre);

}  // namespace kobel
