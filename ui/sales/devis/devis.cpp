/*
 * Stores quotes and purchase orders and moves them through their states. A new document is checked
 * in full, reduced to its kept lines, totalled, then numbered and written in a transaction.
 * Cancelling and invoicing both go through changerStatutDocument, called inside their own
 * transaction, so the rules on allowed changes sit in one place. Records are read again from the
 * store before a change, and what is returned is rebuilt from the JSON that was written.
 */
#include "ui/sales/devis/devis.hpp"

#include <cmath>

#include "ui/core/champs.hpp"
#include "ui/core/codes.hpp"
#include "ui/core/enregistrement.hpp"
#include "ui/core/nombres.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/stockage.hpp"
#include "ui/core/texte.hpp"
#include "ui/sales/catalogue/catalogue.hpp"

namespace kobel {

namespace {

// clientId, validite and lignes are missing here on purpose: the first two are stored as null when
// empty and the third is an array, so lire and versJson handle them by hand. A new field goes
// either in this table or in both of those methods.
const ChampsEnregistrement<DocumentCommercial>& champsDocument() {
  static const ChampsEnregistrement<DocumentCommercial> champs = {
      {"id", &DocumentCommercial::id},
      {"type", &DocumentCommercial::type},
      {"numero", &DocumentCommercial::numero},
      {"date", &DocumentCommercial::date},
      {"remise", &DocumentCommercial::remise},
      {"total", &DocumentCommercial::total},
      {"note", &DocumentCommercial::note},
      {"statut", &DocumentCommercial::statut},
      {"venteNumero", &DocumentCommercial::venteNumero, true},
  };
  return champs;
}

Json texteOuNul(const std::string& t) { return t.empty() ? Json(nullptr) : Json(t); }

// The fields in the order a new record is written.
Json squeletteDocument() {
  Json j = Json::object();
  for (const char* n : {"id", "type", "numero", "date", "clientId", "lignes", "remise", "total", "validite", "note",
                        "statut"})
    j[n] = nullptr;
  return j;
}

// The number (the counters: a numbered collection) and the status, beside
// each document. The counter index the module kept itself before the store
// did is dropped.
const bool documentsDeclares = inscrireCollection(DeclarationCollection{
    std::string(cle::documents),
    {{"numero", "numero", ColonneIndexee::Genre::Texte, false},
     {"statut", "statut", ColonneIndexee::Genre::Texte, false}},
    "DROP INDEX IF EXISTS documents_compteurs;",
    true, true});

// A missing record and an unreadable one give the same empty result, so callers report both as not
// found.
std::optional<Json> objetStocke(Stockage& s, std::string_view id) {
  auto e = s.chercher(cle::documents, id);
  if (!e) return std::nullopt;
  auto j = lireJson(e->texte);
  if (!j || !j->is_object()) return std::nullopt;
  return j;
}

// A whole number of at least `minimum`, finite and within 10^12.
bool estEntierAuMoins(double x, double minimum) {
  return std::isfinite(x) && x >= minimum && x <= MONTANT_MAXIMUM && std::floor(x) == x;
}

}  // namespace

DocumentCommercial DocumentCommercial::lire(const Json& j) {
  DocumentCommercial d = lireEnregistrement(j, champsDocument());
  d.clientId = texteDe(j, "clientId");
  d.validite = texteDe(j, "validite");
  // The object test comes before any use of the iterator, as a value that is not an object has no
  // fields to search. A missing or non-array "lignes" gives a document without lines, and elements
  // that are not objects are skipped.
  if (auto it = j.is_object() ? j.find("lignes") : j.end(); j.is_object() && it != j.end() && it->is_array())
    for (const auto& l : *it)
      if (l.is_object()) d.lignes.push_back(LigneVente::lire(l));
  d.objet = j.is_object() ? j : Json::object();
  return d;
}

Json DocumentCommercial::versJson() const {
  // A document just built has an empty objet and starts from the skeleton; one read from the store
  // starts from its own object, so fields unknown here survive the rewrite.
  Json j = objet.is_object() && !objet.empty() ? objet : squeletteDocument();
  j = ecrireEnregistrement(*this, champsDocument(), j);
  j["clientId"] = texteOuNul(clientId);
  j["validite"] = texteOuNul(validite);
  Json lignesJson = Json::array();
  for (const auto& l : lignes) lignesJson.push_back(l.versJson());
  j["lignes"] = std::move(lignesJson);
  return j;
}

// Any type other than a quote gets "BC", so the type has to be checked before this is called, as
// enregistrerDocument does.
std::string_view prefixeDocument(std::string_view type) { return type == TYPE_DEVIS ? "DEV" : "BC"; }

std::vector<LigneVente> lignesRetenues(const std::vector<LigneVente>& lignes) {
  std::vector<LigneVente> r;
  for (const auto& l : lignes) {
    LigneVente k;
    k.articleId = texteLigne(l.articleId);
    k.libelle = texteLigne(l.libelle);
    // The quantity is tested after rounding, so a tiny one that rounds to 0 drops the line instead
    // of being stored as 0.
    if (k.libelle.empty() || !std::isfinite(l.quantite) || arrondiQuantite(l.quantite) <= 0) continue;
    k.quantite = arrondiQuantite(l.quantite);
    // enregistrerDocument has already refused a price that is not finite; the 0 matters to callers
    // that total lines without those checks, as the edit dialog does while one types.
    k.prixUnitaire = std::isfinite(l.prixUnitaire) ? static_cast<double>(arrondiMontant(l.prixUnitaire)) : 0;
    k.remise = 0;
    r.push_back(std::move(k));
  }
  return r;
}

DocumentCommercial enregistrerDocument(Environnement& env, const SaisieDocument& n) {
  const std::string type = rogner(n.type);
  if (type != TYPE_DEVIS && type != TYPE_COMMANDE) throw ErreurChamp("type", "Type de document inconnu."_fr);
  const std::string clientId = rogner(n.clientId);
  if (!clientId.empty() && !env.stockage.chercher(cle::clients, clientId))
    throw ErreurChamp("clientId", "Client introuvable."_fr);
  auto articles = lireArticles(env);
  // Walks the lines as given, not the kept ones, because i names the form field of the error. With
  // a blank line at index 0, a bad price on the next line must still come back as "prix-1".
  for (size_t i = 0; i < n.lignes.size(); ++i) {
    const LigneVente& l = n.lignes[i];
    const std::string numero = "-" + std::to_string(i);
    // Must stay in step with the test in lignesRetenues: a line skipped here but kept there would
    // be stored without its checks.
    if (rogner(l.libelle).empty() || !std::isfinite(l.quantite) || arrondiQuantite(l.quantite) <= 0) continue;
    if (l.quantite > QUANTITE_MAXIMUM)
      throw ErreurChamp("quantite" + numero, "Quantité trop grande : au plus 1 000 000 000."_fr);
    if (!std::isfinite(l.prixUnitaire) || l.prixUnitaire < 0)
      throw ErreurChamp("prix" + numero, "Le prix unitaire ne peut pas être négatif."_fr);
    if (l.prixUnitaire > MONTANT_MAXIMUM)
      throw ErreurChamp("prix" + numero, "Montant trop grand : au plus 1 000 000 000 000."_fr);
    verifierLongueur(texteLigne(l.libelle), LONGUEUR_NOM, "libelle" + numero, "Libellé"_fr);
    const std::string articleId = texteLigne(l.articleId);
    // An empty article id is allowed and means a free line with only a label and a price.
    if (!articleId.empty() && !std::any_of(articles->begin(), articles->end(),
                                           [&](const Article& a) { return a.id == articleId; }))
      throw ErreurChamp("article" + numero, "Article introuvable."_fr);
  }
  if (n.remise < 0 || n.remise > MONTANT_MAXIMUM)
    throw ErreurChamp("remise", "La remise doit être un nombre entier, 0 ou plus."_fr);
  const bool devis = type == TYPE_DEVIS;
  const double jours = n.validiteJours.value_or(VALIDITE_PAR_DEFAUT);
  // An order ignores the days. For a quote, the upper bound also keeps the later conversion to int
  // within range, and 30.5 is refused because it is not whole.
  if (devis && (!estEntierAuMoins(jours, 1) || jours > 36500))
    throw ErreurChamp("validite", "La validité est un nombre entier de jours, au moins 1."_fr);
  std::vector<LigneVente> lignes = lignesRetenues(n.lignes);
  const int64_t total = totalVente(lignes, static_cast<double>(n.remise));
  // The total is taken after the discount, so a document can be refused here even with lines: 2 ×
  // 1 500 with a discount of 3 000 leaves 0.
  if (lignes.empty() || total <= 0) throw ErreurChamp("lignes", "Ajoutez au moins une ligne."_fr);
  const std::string note = texteNote(n.note);
  verifierLongueur(note, LONGUEUR_NOTE, "note", "Note"_fr);

  DocumentCommercial d;
  d.type = type;
  d.clientId = clientId;
  d.lignes = std::move(lignes);
  d.remise = n.remise;
  d.total = total;
  d.note = note;
  d.statut = std::string(STATUT_OUVERT);
  // The next number is worked out and the record that uses it added in the same transaction, so no
  // other write comes between the two.
  env.stockage.transaction([&] {
    const std::string maintenant = env.maintenantIso();
    d.id = env.nouvelId();
    d.numero = numeroSuivant(env.stockage, cle::documents, prefixeDocument(type), env.maintenantMs());
    d.date = maintenant;
    // Uses the same instant as the date, so the two agree: a quote made on 2026-03-01 for 30 days
    // is valid until 2026-03-31.
    d.validite = devis ? ajouterJours(maintenant, static_cast<int>(jours)) : std::string();
    Json j = d.versJson();
    env.stockage.ajouterEnTete(cle::documents, j);
    d = DocumentCommercial::lire(j);
  });
  return d;
}

DocumentCommercial changerStatutDocument(Environnement& env, const SaisieStatutDocument& saisie) {
  const std::string& id = saisie.id;
  const std::string& statut = saisie.statut;
  const std::optional<std::string>& venteNumero = saisie.venteNumero;
  DocumentCommercial d;
  env.stockage.transaction([&] {
    auto j = objetStocke(env.stockage, id);
    if (!j) throw ErreurMetier("Document introuvable."_fr);
    d = DocumentCommercial::lire(*j);
    if (statut == STATUT_ANNULE && d.statut == STATUT_ANNULE) return;  // a second click: nothing to do
    if (statut != STATUT_CONVERTI && statut != STATUT_ANNULE) throw ErreurMetier("État de document inconnu."_fr);
    // The final states are refused one by one to give each its own message; the enAttente test
    // below catches a stored status that is none of the known ones.
    if (d.statut == STATUT_CONVERTI)
      throw ErreurMetier(traduire("Ce document est déjà facturé ({1}) : il ne peut plus changer."_fr,
                                  {{"1", d.venteNumero}}));
    if (d.statut == STATUT_ANNULE) throw ErreurMetier("Ce document est annulé : il ne peut plus changer."_fr);
    if (!d.enAttente()) throw ErreurMetier("État de document inconnu."_fr);
    // Without a number in the request, the one already stored on the document is used; the change
    // is refused only when that is empty too.
    if (statut == STATUT_CONVERTI && venteNumero.value_or(d.venteNumero).empty())
      throw ErreurMetier("Indiquez le numéro de la facture."_fr);
    d.statut = std::string(statut);
    if (venteNumero) d.venteNumero = *venteNumero;
    // d was read from the stored object, so the replacement keeps its unknown fields and changes
    // just the status and the number.
    Json nouveau = d.versJson();
    env.stockage.remplacer(cle::documents, nouveau);
    d = DocumentCommercial::lire(nouveau);
  });
  return d;
}

DocumentCommercial annulerDocument(Environnement& env, const SaisieAnnulation& saisie) {
  const std::string motif = texteLigne(saisie.motif);
  verifierLongueur(motif, LONGUEUR_LIBELLE, "motif", "Motif"_fr);
  DocumentCommercial d;
  env.stockage.transaction([&] {
    // The state before the change has to be read first: changerStatutDocument returns normally for
    // a document already cancelled, and without this a second click would note a second event. An
    // unknown id gives nothing here and then makes that call throw.
    auto avant = chercherDocument(env, saisie.id);
    d = changerStatutDocument(env, {saisie.id, std::string(STATUT_ANNULE), std::nullopt});
    if (avant && avant->statut != STATUT_ANNULE)
      noterEvenement(env, "document_annule", motif.empty() ? d.numero : d.numero + " : " + motif);
  });
  return d;
}

Facturation facturerDocument(Environnement& env, const SaisieFacturation& saisie) {
  const std::string& id = saisie.documentId;
  const std::optional<int64_t>& montantPaye = saisie.paye;
  Facturation f;
  env.stockage.transaction([&] {
    // Read again here, in the event's transaction: what the page showed may be stale.
    auto j = objetStocke(env.stockage, id);
    if (!j) throw ErreurMetier("Document introuvable."_fr);
    DocumentCommercial d = DocumentCommercial::lire(*j);
    if (d.statut == STATUT_CONVERTI)
      throw ErreurMetier(traduire("Ce document est déjà facturé ({1})."_fr, {{"1", d.venteNumero}}));
    if (d.statut == STATUT_ANNULE) throw ErreurMetier("Ce document est annulé : il ne peut pas être facturé."_fr);
    if (!d.enAttente()) throw ErreurMetier("État de document inconnu."_fr);
    if (montantPaye && *montantPaye < 0)
      throw ErreurChamp("paye", "Le montant payé ne peut pas être négatif."_fr);
    if (montantPaye && *montantPaye > MONTANT_MAXIMUM)
      throw ErreurChamp("paye", "Montant trop grand : au plus 1 000 000 000 000."_fr);
    // For a total of 10 000: no amount given pays it all, so nothing remains and there is no due
    // date; 4 000 leaves 6 000, paid in cash with a due date; 0 makes the whole sale a credit.
    const Reglement r = reglement(d.total, static_cast<double>(montantPaye.value_or(d.total)));

    const std::string maintenant = env.maintenantIso();
    SaisieVente v;
    v.date = maintenant;
    v.clientId = d.clientId;
    v.lignes = d.lignes;
    v.remise = d.remise;
    v.total = d.total;
    v.paye = r.paye;
    v.mode = std::string(r.paye == 0 ? MODE_CREDIT : MODE_ESPECES);
    v.echeance = r.reste > 0 ? ajouterJours(maintenant, DELAI_CREDIT) : std::string();
    v.origine = std::string(ORIGINE_FACTURE);
    v.note = "D'après " + d.numero;  // stored in French, as every record
    // enregistrerVente runs all its checks before its first write; the
    // status change after it only writes.
    f.vente = enregistrerVente(env, v);
    // Needs the number of the sale just recorded, hence the order. Both writes share this
    // transaction, so the invoice and the "converti" status are stored together.
    f.document = changerStatutDocument(env, {d.id, std::string(STATUT_CONVERTI), f.vente.numero});
  });
  return f;
}

std::optional<DocumentCommercial> chercherDocument(Environnement& env, std::string_view id) {
  auto j = objetStocke(env.stockage, id);
  if (!j) return std::nullopt;
  return DocumentCommercial::lire(*j);
}

// Counts stored records, including those pageDocuments would skip as unreadable.
size_t nombreDocuments(Environnement& env) { return env.stockage.compter(cle::documents); }

std::vector<DocumentCommercial> pageDocuments(Environnement& env, size_t debut, size_t nombre) {
  std::vector<DocumentCommercial> r;
  // Skipped records are not replaced by later ones, so a page can hold fewer than `nombre`
  // documents without being the last.
  for (const auto& l : env.stockage.page(cle::documents, debut, nombre)) {
    auto j = lireJson(l.texte);
    if (j && j->is_object() && estTexte(*j, "id")) r.push_back(DocumentCommercial::lire(*j));
  }
  return r;
}

}  // namespace kobel
