// The messages screen (module "messages"): a template and its language, the
// editable text, the recipients (customers late in paying for a reminder),
// the count of the first message, "Préparer {1} SMS", the batches already
// prepared; preparing saves the batch through the host and opens the QR
// dialog "KOBEL RELAIS".
#include <cstdio>
#include <set>

#include "ui/core/composants.hpp"
#include "ui/core/ecran.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/html.hpp"
#include "ui/core/localisation.hpp"
#include "ui/core/modules.hpp"
#include "ui/core/pays.hpp"
#include "ui/core/pont.hpp"
#include "ui/core/structure.hpp"
#include "ui/sales/messages/messages.hpp"
#include "ui/sales/messages/reglages_relais.hpp"

namespace kobel {

namespace {

// Any other id gets the title of the free message, so a template added to modelesMessages also
// needs a line here.
TexteFr titreModele(std::string_view id) {
  if (id == "relance") return "Relance de crédit"_fr;
  if (id == "arrivage") return "Nouvel arrivage"_fr;
  return "Message libre"_fr;
}

// The drawing as an image address (data URI, the few reserved characters escaped).
std::string imageSvg(const std::string& svg) {
  std::string r = "data:image/svg+xml;charset=utf-8,";
  for (char c : svg) {
    // A bare "#" would start a fragment and cut the drawing off at its first colour; it is written
    // as "%23".
    if (c == '#' || c == '%' || c == '<' || c == '>' || c == '"' || c == ' ' || c == '&') {
      // Room for "%", two hexadecimal digits and the closing zero.
      char h[4];
      std::snprintf(h, sizeof h, "%%%02X", static_cast<unsigned char>(c));
      r += h;
    } else {
      r += c;
    }
  }
  return r;
}

// Each action changes only the members below, and rendre rebuilds the whole page from them.
// Recipients and messages are not stored: rendre and preparer both compute them afresh from the
// clients, the settings and these members.
class EcranMessages : public EcranModule {
 public:
  Noeud rendre(Contexte& ctx) override {
    // Happens only on the first drawing; later ones keep what the user typed, even an emptied
    // text.
    if (!texteCharge_) chargerTexte();
    // Dereferenced without a test because modele_ starts as a known id and choisirModele refuses
    // unknown ones.
    const ModeleMessage& m = *modeleMessage(modele_);
    const ReglagesRelais reglages = lireReglagesRelais(ctx.stockage());
    const auto destinataires = calculerDestinataires(ctx, m, reglages);
    // Built by the same calls as in preparer, so the preview and the number on the button match
    // what a click would prepare.
    const auto messages = messagesPrepares(destinataires, coches(destinataires), texte_, nomEntrepriseAffiche(ctx),
                                           reglages.sansAccents);

    Noeud page = Noeud::fragment();
    page << (el("p", "intro-messages").testid("intro-messages")
             << "Préparez les SMS ici, puis envoyez-les avec le téléphone Android de l'entreprise (application KOBEL "
                "Relais) : il lit les codes QR et envoie avec sa carte SIM. Aucun Internet n'est nécessaire."_fr);
    if (reglages.illisible)
      page << (el("p", "erreur-formulaire").role("alert").testid("reglages-illisibles")
               << "Les réglages des SMS enregistrés sont illisibles : ils ne seront pas remplacés."_fr);

    Noeud carte = el("section", "carte redaction-sms").testid("redaction-sms");
    Noeud ligne = el("div", "ligne-champs");
    Noeud choix = el("select").attr("name", "modele").surChangement("messages.modele").testid("choix-modele");
    for (const auto& x : modelesMessages())
      choix << (Noeud("option").attr("value", std::string(x.id)).attrSi(x.id == modele_, "selected") << titreModele(x.id));
    ligne << champ("Modèle"_fr, std::move(choix));
    Noeud langue = el("select").attr("name", "langue").surChangement("messages.langue").testid("choix-langue");
    langue << (Noeud("option").attr("value", "fr").attrSi(langue_ == "fr", "selected") << "Français"_fr);
    langue << (Noeud("option").attr("value", "ha").attrSi(langue_ == "ha", "selected") << "Hausa"_fr);
    ligne << champ("Langue du SMS"_fr, std::move(langue));
    carte << std::move(ligne);
    Noeud zone = el("textarea").attr("name", "texte").attr("rows", "3").surSaisie("messages.texte").testid("texte-sms");
    zone.sansTraduction() << texte_;
    carte << champ("Texte"_fr, std::move(zone));
    Noeud indice = el("p", "indice-sms").testid("indice-sms");
    // These names must stay the same as the keys filled in messagesPrepares; any other word in
    // braces would be sent as typed.
    indice << "Variables : {entreprise}, {nom}, {montant}, {date}."_fr;
    if (!messages.empty()) {
      // Only the first message is measured. Names and amounts differ in length, so another
      // customer's text may need a different number of SMS.
      const CompteSms c = compterSms(messages.front().texte);
      indice << " "
             << (el("strong").testid("compte-sms")
                 << traduire("{1} caractères · {2} SMS par client"_fr,
                             {{"1", std::to_string(c.caracteres)}, {"2", std::to_string(c.sms)}}));
    }
    carte << std::move(indice);
    if (!messages.empty())
      carte << (el("blockquote", "apercu-sms").testid("apercu-sms").sansTraduction() << messages.front().texte);
    page << std::move(carte);

    page << panneauDestinataires(m, destinataires);
    Noeud preparer = el("button", "bouton-principal").attr("type", "button").action("messages.preparer");
    preparer.attrSi(messages.empty(), "disabled").testid("preparer-sms");
    preparer << traduire("Préparer {1} SMS"_fr, {{"1", std::to_string(messages.size())}});
    page << (el("div", "actions-messages") << std::move(preparer));
    page << panneauLots(reglages);
    // There is no separate open flag: the dialog shows as long as charges_ holds something.
    if (!charges_.empty()) page << dialogueQr();
    return page;
  }

  const TableActions* actions() const override {
    // The keys are the action names used in the markup without their "messages." prefix, so
    // "messages.cocher" reaches cocher. Rename both sides together.
    static const TableActions table = {
        {"modele", OUVRIR_LE_MODULE, &EcranMessages::choisirModele},
        {"langue", OUVRIR_LE_MODULE, &EcranMessages::choisirLangue},
        {"texte", OUVRIR_LE_MODULE, &EcranMessages::saisirTexte},
        {"cocher", OUVRIR_LE_MODULE, &EcranMessages::cocher},
        {"preparer", OUVRIR_LE_MODULE, &EcranMessages::preparer},
        {"code-suivant", OUVRIR_LE_MODULE, &EcranMessages::suivant},
        {"code-precedent", OUVRIR_LE_MODULE, &EcranMessages::precedent},
        {"fermer", OUVRIR_LE_MODULE, &EcranMessages::fermer},
    };
    return &table;
  }

 private:
  std::string modele_ = "relance";
  std::string langue_ = "fr";
  std::string texte_;
  // A separate flag, since an empty texte_ may be the user's own choice and must not bring the
  // template back.
  bool texteCharge_ = false;
  // Holds the unticked ids rather than the ticked ones, so everyone starts ticked, including a
  // customer who joins the list later.
  std::set<std::string> decoches_;
  std::vector<std::string> charges_;  // QR payloads of the dialog
  // Counts from 0 and stays below charges_.size() while the dialog is open; dialogueQr indexes
  // with it unchecked.
  size_t code_ = 0;
  // Number of the last event that preparer accepted, or -1 before the first.
  int64_t dernierePreparation_ = -1;

  // Replaces whatever is in the text box, so changing the template or the language discards the
  // user's edits.
  void chargerTexte() {
    const ModeleMessage& m = *modeleMessage(modele_);
    texte_ = std::string(langue_ == "ha" ? m.ha : m.fr);
    texteCharge_ = true;
  }

  static std::vector<Destinataire> calculerDestinataires(Contexte& ctx, const ModeleMessage& m,
                                                         const ReglagesRelais& reglages) {
    return destinatairesMessages(*lireClients(ctx.env), *positionsClients(ctx.env), m.credit, reglages.exclus,
                                 paysCourant().code);
  }

  // The result goes by position, so it must be passed to messagesPrepares with the very list it
  // was made from.
  std::vector<bool> coches(const std::vector<Destinataire>& d) const {
    std::vector<bool> r;
    for (const auto& x : d) r.push_back(!decoches_.count(x.clientId));
    return r;
  }

  Noeud panneauDestinataires(const ModeleMessage& m, const std::vector<Destinataire>& d) const {
    Noeud p = el("section", "carte destinataires-sms").testid("destinataires-sms");
    p << (el("h2") << (m.credit ? "Clients en retard de paiement"_fr : "Clients"_fr));
    if (d.empty()) {
      p << (el("p", "vide").testid("aucun-destinataire")
            << (m.credit ? "Aucun client en retard : rien à relancer."_fr : "Aucun client enregistré."_fr));
      return p;
    }
    Noeud table = el("table", "tableau");
    Noeud tete = el("tr");
    tete << (el("th") << "✓") << (el("th") << "Client"_fr)
         << (el("th") << "Téléphone"_fr);
    if (m.credit) tete << (el("th", "nombre") << "Reste dû"_fr);
    table << (el("thead") << std::move(tete));
    Noeud corps = el("tbody");
    for (const auto& x : d) {
      Noeud rang = el("tr").attr("data-client", x.clientId);
      // cocher reads the box back by this name: for a client id "c7" it looks up "coche-" + "c7",
      // the id coming from data-cible.
      Noeud c = el("input").attr("type", "checkbox").attr("name", "coche-" + x.clientId).surChangement("messages.cocher");
      c.attr("data-cible", x.clientId).aria("label", x.nom).attrSi(!decoches_.count(x.clientId), "checked");
      rang << (el("td") << std::move(c)) << (el("td").sansTraduction() << x.nom);
      // A row without a valid number can still be ticked, but messagesPrepares skips it, so the
      // button may announce fewer SMS than there are ticks.
      if (x.telephone) rang << (el("td").sansTraduction() << *x.telephone);
      else rang << (el("td") << badge(tr("numéro manquant ou invalide"_fr), "rouge").testid("numero-invalide"));
      if (m.credit) rang << (el("td", "nombre") << formatMontant(x.position ? x.position->du : 0));
      corps << std::move(rang);
    }
    table << std::move(corps);
    p << std::move(table);
    return p;
  }

  Noeud panneauLots(const ReglagesRelais& r) const {
    if (r.lots.empty()) return Noeud::fragment();
    Noeud p = el("section", "carte lots-sms").testid("lots-sms");
    p << (el("h2") << "Lots déjà préparés"_fr);
    Noeud liste = el("ul", "liste-lots");
    size_t n = 0;
    for (const auto& l : r.lots) {
      // Shows the first ten batches in stored order: `n` is compared before it grows, so the
      // eleventh one ends the loop.
      if (n++ == 10) break;
      // The batches come from stored settings, so one without a message list counts as 0 instead
      // of failing.
      const size_t nb = l.contains("messages") && l["messages"].is_array() ? l["messages"].size() : 0;
      Noeud li = el("li");
      li << (el("span", "date-lot") << formatDateHeure(texteDe(l, "cree")));
      li << (el("span", "nature-lot").sansTraduction() << texteDe(l, "nature"));
      li << (el("span", "compte-lot") << traduire("{1} SMS"_fr, {{"1", std::to_string(nb)}}));
      liste << std::move(li);
    }
    p << std::move(liste);
    return p;
  }

  // Call only when charges_ is not empty. Just the current code is drawn, and suivant and
  // precedent move to the others.
  Noeud dialogueQr() const {
    Noeud contenu = Noeud::fragment();
    Noeud image = el("img", "code-qr").testid("code-qr").attr("src", imageSvg(svgQr(charges_[code_])));
    image.attr("alt", traduire("Code {1} sur {2}"_fr, {{"1", std::to_string(code_ + 1)}, {"2", std::to_string(charges_.size())}}));
    contenu << (el("div", "cadre-qr") << std::move(image));
    contenu << (el("p", "indice-qr")
                << "Sur le téléphone : KOBEL Relais → Recevoir un lot → scannez chaque code dans l'ordre."_fr);
    Noeud boutons = el("div", "actions-dialogue");
    boutons << bouton("Précédent"_fr, "messages.code-precedent").classe("bouton-secondaire").attrSi(code_ == 0, "disabled")
                   .testid("code-precedent");
    // With 3 codes, indexes 0 and 1 offer "Suivant" and index 2 offers "Terminé", which closes the
    // dialog.
    if (code_ + 1 < charges_.size())
      boutons << bouton("Suivant"_fr, "messages.code-suivant").classe("bouton-principal").testid("code-suivant");
    else
      boutons << bouton("Terminé"_fr, "messages.fermer").classe("bouton-principal").testid("code-termine");
    contenu << std::move(boutons);
    return fenetreDialogue("KOBEL RELAIS"_fr,
                           traduire("Code {1} sur {2}"_fr,
                                    {{"1", std::to_string(code_ + 1)}, {"2", std::to_string(charges_.size())}}),
                           std::move(contenu), "dialogue-qr", "messages.fermer");
  }

  void choisirModele(Contexte&, const Evenement& e) {
    if (!modeleMessage(e.valeur)) return;
    modele_ = e.valeur;
    // The templates do not share one recipient list, late payers for a reminder and everyone
    // otherwise, so the ticks start over. A change of language keeps them.
    decoches_.clear();
    chargerTexte();
  }
  void choisirLangue(Contexte&, const Evenement& e) {
    if (e.valeur != "fr" && e.valeur != "ha") return;
    langue_ = e.valeur;
    chargerTexte();
  }
  // The form field is preferred, and the event's own value is used when that field is empty.
  void saisirTexte(Contexte&, const Evenement& e) { texte_ = e.champ("texte").empty() ? e.valeur : e.champ("texte"); }
  void cocher(Contexte&, const Evenement& e) {
    // Follows the state of the box instead of flipping the stored one, so handling the same event
    // twice does no harm.
    if (e.coche("coche-" + e.cible)) decoches_.erase(e.cible);
    else decoches_.insert(e.cible);
  }
  void suivant(Contexte&, const Evenement&) {
    if (code_ + 1 < charges_.size()) ++code_;
  }
  void precedent(Contexte&, const Evenement&) {
    if (code_ > 0) --code_;
  }
  void fermer(Contexte&, const Evenement&) {
    // Emptying the payloads closes the dialog and lets preparer run again.
    charges_.clear();
    code_ = 0;
  }

  void preparer(Contexte& ctx, const Evenement& e) {
    if (!charges_.empty() || e.seq == dernierePreparation_) return;  // a second click acts once
    // Noted before any work, so an event whose batch is then refused is spent as well; a new click
    // has a new number and goes through.
    dernierePreparation_ = e.seq;
    const ModeleMessage& m = *modeleMessage(modele_);
    ReglagesRelais reglages = lireReglagesRelais(ctx.stockage());
    const auto d = calculerDestinataires(ctx, m, reglages);
    const std::string entreprise = nomEntrepriseAffiche(ctx);
    const auto messages = messagesPrepares(d, coches(d), texte_, entreprise, reglages.sansAccents);
    if (messages.empty()) return;
    const std::string id = identifiantLot(ctx.env.maintenantMs(), ctx.env.aleatoire);
    const std::string cree = ctx.env.maintenantIso();
    const Json lot = lotRelais(id, cree, entreprise, messages);
    const std::string contenu = versJson(lot);
    // Measured in bytes, 4194304 at most, and before anything is stored, so a refused batch leaves
    // neither a record nor a file.
    if (contenu.size() > 4 * 1024 * 1024) {
      ctx.alerte(tr("Ce lot dépasserait 4 Mo : choisissez moins de clients."_fr));
      return;
    }
    // The record shares its id, creation time and message list with the batch, so the two can be
    // matched message by message.
    ajouterLotSms(reglages, lotSms(id, cree, tr(titreModele(m.id)), messages));
    // A failure here only warns: the QR codes carry the whole batch without the record, so the
    // work goes on.
    if (!enregistrerReglagesRelais(ctx.stockage(), reglages))
      ctx.alerte(tr("Le lot n'a pas pu être gardé dans les réglages ; les codes QR restent affichés."_fr));
    const std::string nom = "kobel-relais-" + id + ".json";
    std::string lieu;
    if (estSousHote(ctx.env)) {
      try {
        Json r = appelerHote(ctx.env, "save_relais_lot", Json{{"filename", nom}, {"content", contenu}});
        // The host may answer with the place of the file as a string; for any other answer the
        // file name is shown.
        lieu = r.is_string() ? r.get<std::string>() : nom;
      } catch (const ErreurMetier& err) {
        // `lieu` stays empty on this path, which holds back the success notice below, yet the
        // codes are still shown.
        ctx.alerte(traduire("Le fichier du lot n'a pas pu être enregistré : {1}"_fr, {{"1", err.what()}}));
      }
    } else {
      ctx.telechargerTexte(nom, "application/json", contenu);
      lieu = traduire("Téléchargements du navigateur / {1}"_fr, {{"1", nom}});
    }
    if (!lieu.empty())
      ctx.notifier(traduire("Lot de {1} SMS enregistré : {2}"_fr, {{"1", std::to_string(messages.size())}, {"2", lieu}}));
    // Comes last: filling charges_ opens the dialog at the next drawing and blocks preparer until
    // fermer. The early returns above leave it closed.
    charges_ = decouperEnCodesQr(lot);
    code_ = 0;
  }
};

// Initialising this constant registers the screen before it is ever asked for; the function passed
// makes a new EcranMessages, with fresh state, at each call.
const bool inscrit = inscrireEcran("messages", [] { return std::make_unique<EcranMessages>(); });

}  // namespace

}  // namespace kobel
