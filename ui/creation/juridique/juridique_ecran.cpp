// The legal papers screen (module "juridique"): the document vault with its
// form, and the legal fiches with their source block. Removing a document
// needs the right to cancel.
#include <array>
#include <optional>

#include "ui/core/brouillon.hpp"
#include "ui/core/champs.hpp"
#include "ui/core/composants.hpp"
#include "ui/core/droits.hpp"
#include "ui/core/formats.hpp"
#include "ui/core/modules.hpp"
#include "ui/core/outils_texte.hpp"
#include "ui/core/pont.hpp"
#include "ui/core/session.hpp"
#include "ui/creation/juridique/fiches.hpp"
#include "ui/creation/juridique/juridique.hpp"

namespace kobel {

namespace {

// The names that typing and change events copy into the draft. Saving reads its own list without
// "fichier", because the content of a file arrives through choisirFichier and is held apart in
// fichier_.
constexpr std::array<std::string_view, 7> CHAMPS_DOCUMENT = {"type",     "titre", "numero", "delivreLe",
                                                             "expireLe", "note",  "fichier"};

// The day count is negative once the end date has passed (2026-03-30 seen on 2026-03-31 gives -1),
// so its sign is dropped for the text "Expiré depuis 1 jour(s)". SansDate leaves the switch and
// gives a plain line instead of a badge.
Noeud badgeExpiration(const Expiration& x) {
  const std::string jours = std::to_string(x.jours < 0 ? -x.jours : x.jours);
  switch (x.etat) {
    case EtatExpiration::Expire:
      return badge(traduire("Expiré depuis {1} jour(s)"_fr, {{"1", jours}}), "rouge");
    case EtatExpiration::Bientot:
      return badge(traduire("Expire dans {1} jour(s)"_fr, {{"1", jours}}), "orange");
    case EtatExpiration::Valide:
      return badge(tr("Valide"_fr), "vert");
    case EtatExpiration::SansDate:
      break;
  }
  return el("span", "sous-ligne") << "Sans date de fin"_fr;
}

std::string dateOuTiret(const std::string& d) { return d.empty() ? std::string("—") : formatDate(d); }

// Labels are compared as tr gives them, the same form in which nouveau and changement write them
// into the title, so a title nobody has edited is recognised.
bool estLibelleDeType(const std::string& titre) {
  for (const auto& t : typesCoffre())
    if (titre == tr(t.libelle)) return true;
  return false;
}

// Holds the state of the screen between events: handlers change the fields and rendre draws the
// page again from them. Documents are not kept here; they are read from the store whenever they
// are needed, so the list follows each save or removal.
class EcranJuridique : public EcranModule {
 public:
  // A value in brouillon_ is what opens the document dialog. The professionals dialog comes last
  // in the page, in the order that fermer relies on when it closes that one first.
  Noeud rendre(Contexte& ctx) override {
    Noeud page = Noeud::fragment();
    page << onglets();
    Noeud panneau = el("div", "panneau-juridique").id("panneau-juridique").role("tabpanel");
    if (onglet_ == "fiches")
      panneau << panneauFiches(ctx, ficheOuverte_, "juridique");
    else
      panneau << coffre(ctx);
    page << std::move(panneau);
    if (brouillon_) page << dialogueDocument();
    if (professionnels_) page << dialogueProfessionnels("juridique.fermer");
    return page;
  }

  // The keys are the part after "juridique." in the action names carried by the buttons and the
  // form. Both steps of a removal require DROIT_ANNULER, since the confirmation comes back as an
  // event of its own.
  const TableActions* actions() const override {
    static const TableActions table = {
        {"onglet", OUVRIR_LE_MODULE, &EcranJuridique::choisirOnglet},
        {"nouveau", OUVRIR_LE_MODULE, &EcranJuridique::nouveau},
        {"modifier", OUVRIR_LE_MODULE, &EcranJuridique::modifier},
        {"brouillon", OUVRIR_LE_MODULE, &EcranJuridique::brouillon},
        {"changement", OUVRIR_LE_MODULE, &EcranJuridique::changement},
        {"fichier", OUVRIR_LE_MODULE, &EcranJuridique::choisirFichier},
        {"enregistrer", OUVRIR_LE_MODULE, &EcranJuridique::enregistrer},
        {"ouvrir", OUVRIR_LE_MODULE, &EcranJuridique::ouvrir},
        {"retirer", DROIT_ANNULER, &EcranJuridique::demanderRetrait},
        {"confirmer-retrait", DROIT_ANNULER, &EcranJuridique::retirer},
        {"fiche", OUVRIR_LE_MODULE, &EcranJuridique::ouvrirFiche},
        {"professionnels", OUVRIR_LE_MODULE, &EcranJuridique::ouvrirProfessionnels},
        {"fermer", OUVRIR_LE_MODULE, &EcranJuridique::fermer},
    };
    return &table;
  }

  void echap(Contexte&) override { fermerTout(); }
  // Entering the screen drops an unfinished draft and its picked file, but the chosen tab and the
  // open fiche stay as they were.
  void entrer(Contexte&) override { fermerTout(); }

 private:
  std::string onglet_ = "coffre", ficheOuverte_;
  // Set exactly while the document dialog is open; dialogueDocument dereferences it, so rendre
  // tests it first.
  std::optional<Brouillon> brouillon_;
  // The file picked in the open dialog, waiting for the save. When it is empty during an edit, the
  // document keeps the file it already has.
  std::optional<FichierChoisi> fichier_;
  bool professionnels_ = false;

  Noeud onglets() const {
    return barreOnglets("Juridique & documents"_fr, onglet_, "juridique.onglet", "panneau-juridique",
                        {{"coffre", "Coffre-fort"_fr}, {"fiches", "Fiches pratiques"_fr}});
  }

  // ---- the vault ------------------------------------------------------------------------

  Noeud coffre(Contexte& ctx) const {
    Noeud section = Noeud::fragment();
    section << (el("p", "texte-intro")
                << "Rangez ici les papiers de l'entreprise : registre du commerce, NIF, statuts, bail, assurance… "
                   "Indiquez la date de fin : ZAMBU KOLI vous prévient 30 jours avant."_fr);
    Noeud barre = el("div", "barre-outils");
    barre << el("span", "espace");
    barre << boutonSymbole("+", "Ajouter un document"_fr, "juridique.nouveau").classe("bouton-principal");
    section << std::move(barre);

    Noeud carte = el("section", "carte tableau-carte").testid("coffre-liste");
    const auto docs = coffreParEcheance(lireCoffre(ctx.env));
    if (docs.empty()) {
      carte << (el("p", "liste-vide") << "Le coffre-fort est vide."_fr);
    } else {
      const std::string aujourdhui = ctx.env.aujourdhui();
      // This only decides whether the button is drawn; the action table attaches the same right to
      // the action itself.
      const bool peutRetirer = peutFaire(ctx, DROIT_ANNULER);
      Noeud corps("tbody");
      for (const auto& d : docs) {
        // Null for a stored type that is not in the list; the row then shows "Autre document"
        // instead of failing.
        const TypeCoffre* t = typeCoffre(d.type);
        Noeud ligne = el("tr").testid("document-" + d.id);
        ligne << (el("td") << (el("strong").sansTraduction() << d.titre)
                           << (el("small", "sous-ligne") << (t ? t->libelle : "Autre document"_fr)));
        ligne << (el("td").sansTraduction() << (d.numero.empty() ? std::string("—") : d.numero));
        ligne << (el("td") << dateOuTiret(d.delivreLe));
        ligne << (el("td") << dateOuTiret(d.expireLe));
        // With today at 2026-03-31, an end date of 2026-04-10 is 10 days away and gives the orange
        // badge, while 2026-05-01 is 31 days away, past the threshold of 30, and gives "Valide".
        ligne << (el("td").testid("etat") << badgeExpiration(expiration(d.expireLe, aujourdhui)));
        Noeud boutons = el("td", "boutons-ligne");
        if (d.fichier) boutons << bouton("Ouvrir"_fr, "juridique.ouvrir", d.id).classe("bouton-secondaire");
        boutons << bouton("Modifier"_fr, "juridique.modifier", d.id).classe("bouton-secondaire");
        if (peutRetirer) boutons << bouton("Retirer"_fr, "juridique.retirer", d.id).classe("bouton-danger");
        ligne << std::move(boutons);
        corps << std::move(ligne);
      }
      Noeud tete("tr");
      tete << (el("th") << "Document"_fr) << (el("th") << "Numéro"_fr) << (el("th") << "Délivré le"_fr)
           << (el("th") << "Fin de validité"_fr) << (el("th") << "État"_fr) << el("th").aria("label", "Actions"_fr);
      carte << (el("table", "tableau tableau-coffre") << (el("thead") << std::move(tete)) << std::move(corps));
    }
    section << std::move(carte);
    section << (el("p", "note-bas") << "Les fichiers restent sur cet ordinateur, dans le dossier du logiciel. "
                                       "Pensez à garder les originaux papier."_fr);
    return section;
  }

  Noeud dialogueDocument() const {
    const Brouillon& b = *brouillon_;
    Noeud form = el("form", "formulaire").surEnvoi("juridique.enregistrer");
    // Input events go to brouillon, which never redraws, and change events go to changement, which
    // redraws only for a new known type.
    form.surSaisie("juridique.brouillon").surChangement("juridique.changement").attr("autocomplete", "off");
    Noeud grille = el("div", "grille-champs");
    Noeud type("select");
    type.attr("name", "type").aria("label", "Type"_fr);
    for (const auto& t : typesCoffre())
      type << (Noeud("option").attr("value", std::string(t.cle)).attrSi(t.cle == b["type"], "selected") << t.libelle);
    grille << champ("Type"_fr, std::move(type), b.erreurDe("type"));
    grille << champ("Titre"_fr, saisie("text", "titre", b["titre"]).attr("required").attr("autofocus"), b.erreurDe("titre"));
    grille << champ("Numéro"_fr, saisie("text", "numero", b["numero"]), b.erreurDe("numero"));
    grille << champ("Délivré le"_fr, saisie("date", "delivreLe", b["delivreLe"]), b.erreurDe("delivreLe"));
    grille << champ("Fin de validité (si le document expire)"_fr, saisie("date", "expireLe", b["expireLe"]),
                    b.erreurDe("expireLe"));
    Noeud fichier("input");
    fichier.attr("type", "file").attr("name", "fichier").attr("accept", ".pdf,.jpg,.jpeg,.png,.webp,.doc,.docx,.txt");
    // These attributes tie the field to choisirFichier, which expects the name, the Base64 content
    // and the flags for a file too large or unreadable. The limit is the constant of the vault,
    // 20971520 bytes or 20 × 1024 × 1024.
    fichier.attr("data-fichier", "juridique.fichier").attr("data-format", "base64");
    fichier.attr("data-taille-max", std::to_string(TAILLE_MAX_FICHIER_COFFRE)).testid("fichier-coffre");
    Noeud champFichier = champ("Fichier : scan ou photo (PDF, image, Word)"_fr, std::move(fichier), b.erreurDe("fichier"));
    champFichier.classe("pleine-largeur");
    grille << std::move(champFichier);
    // A browser does not let markup fill a file field, so the choice is shown as text after a
    // redraw. A newly picked file takes precedence over the mention of the one already joined.
    if (fichier_)
      grille << (el("p", "sous-ligne pleine-largeur").testid("fichier-choisi").sansTraduction() << ("📎 " + fichier_->nom));
    else if (!b["fichierActuel"].empty())
      grille << (el("p", "sous-ligne pleine-largeur") << "Un fichier est déjà joint."_fr);
    Noeud note("textarea");
    note.attr("name", "note").attr("rows", "2") << b["note"];
    grille << champ("Note"_fr, std::move(note), b.erreurDe("note")).classe("pleine-largeur");
    form << std::move(grille);
    if (!b.erreur.empty()) form << (el("p", "message-erreur").role("alert") << b.erreur);
    Noeud actions = el("div", "actions");
    actions << bouton("Annuler"_fr, "juridique.fermer").classe("bouton-secondaire");
    actions << (el("button", "bouton-principal").attr("type", "submit") << "Enregistrer"_fr);
    form << std::move(actions);
    // The heading of an edit uses the title as it was when the dialog opened, so it does not
    // change while the user retypes the field.
    const std::string titre = b["id"].empty() ? tr("Ajouter un document"_fr) : b["titreInitial"];
    return fenetreDialogue("COFFRE-FORT"_fr, titre, std::move(form), "dialogue-coffre", "juridique.fermer");
  }

  // ---- actions ----------------------------------------------------------------------------

  void fermerTout() {
    // The draft and its file must go together: a file left behind would be attached to the next
    // document saved.
    brouillon_.reset();
    fichier_.reset();
    professionnels_ = false;
  }
  // Both dialogs share this action. With the professionals dialog open, only that one closes, and
  // a draft beneath it survives.
  void fermer(Contexte&, const Evenement&) {
    if (professionnels_) professionnels_ = false;
    else fermerTout();
  }

  void choisirOnglet(Contexte&, const Evenement& e) {
    // An unknown target leaves the tab unchanged, but the open fiche is closed either way.
    if (e.cible == "coffre" || e.cible == "fiches") onglet_ = e.cible;
    ficheOuverte_.clear();
  }
  // A key that ficheJuridique does not find closes the open fiche, so ficheOuverte_ holds either a
  // known key or nothing.
  void ouvrirFiche(Contexte&, const Evenement& e) { ficheOuverte_ = ficheJuridique(e.cible) ? e.cible : ""; }
  void ouvrirProfessionnels(Contexte&, const Evenement&) { professionnels_ = true; }

  void nouveau(Contexte&, const Evenement&) {
    fermerTout();
    // The title starts as the label of the first type, so "rccm" has to remain first in
    // typesCoffre for the two to agree. Being a label, this title can still be replaced when the
    // type changes.
    brouillon_ = Brouillon{{"type", "rccm"}, {"titre", tr(typesCoffre().front().libelle)}};
  }

  void modifier(Contexte& ctx, const Evenement& e) {
    for (const auto& d : lireCoffre(ctx.env))
      if (d.id == e.cible) {
        fermerTout();
        // The id makes the later save an edit instead of an addition. The current file name serves
        // only the dialog's mention of a joined file; it is not passed to the save.
        brouillon_ = Brouillon{{"id", d.id},           {"titreInitial", d.titre}, {"type", d.type},
                               {"titre", d.titre},     {"numero", d.numero},      {"delivreLe", d.delivreLe},
                               {"expireLe", d.expireLe}, {"note", d.note},        {"fichierActuel", d.fichier.value_or("")}};
        return;
      }
  }

  // Typing; the type is taken by `changement`, which applies the title rule.
  void brouillon(Contexte& ctx, const Evenement& e) {
    ctx.sansRendu();
    if (!brouillon_) return;
    // A select fires an input event before its change event. If the new type were kept here,
    // changement would find no difference from the draft and would leave the old title, so the
    // previous type is put back after the read.
    const std::string type = (*brouillon_)["type"];
    brouillon_->lire(e, CHAMPS_DOCUMENT);
    brouillon_->fixer("type", type);
  }

  // A change in the form; a new type takes a title left empty or still one of the type labels.
  void changement(Contexte& ctx, const Evenement& e) {
    if (!brouillon_) return;
    Brouillon& b = *brouillon_;
    // Must be taken before lire, which overwrites the type in the draft.
    const std::string avant = b["type"];
    b.lire(e, CHAMPS_DOCUMENT);
    const TypeCoffre* t = typeCoffre(b["type"]);
    if (!t || b["type"] == avant) return ctx.sansRendu();
    // Going to "nif" turns "Registre du commerce (RCCM)" into "Numéro fiscal (NIF)", while a typed
    // "Bail de la boutique" stays.
    if (rogner(b["titre"]).empty() || estLibelleDeType(b["titre"])) b.fixer("titre", tr(t->libelle));
    // The selector depends on the name "dialogue-coffre" and on the field name "titre", both set
    // in dialogueDocument; they have to change together.
    ctx.fixerValeur("[data-testid=\"dialogue-coffre\"] [name=titre]", b["titre"]);
  }

  // Each refusal also drops a file picked earlier, so a save after a failed choice cannot quietly
  // attach the previous one. Only the error of this field is cleared; the others stay on display.
  void choisirFichier(Contexte&, const Evenement& e) {
    if (!brouillon_) return;
    Brouillon& b = *brouillon_;
    b.erreurs.erase("fichier");
    if (e.valeurs.value("tropGros", false)) {
      fichier_.reset();
      b.refuser("fichier", tr("Fichier trop volumineux (20 Mo au plus)."_fr));
      return;
    }
    if (e.valeurs.value("illisible", false)) {
      fichier_.reset();
      b.refuser("fichier", tr("Fichier illisible"_fr));
      return;
    }
    const std::string nom = e.champ("nom");
    if (!extensionAcceptee(extensionFichier(nom))) {
      fichier_.reset();
      b.refuser("fichier", tr("Type de fichier non accepté : PDF, image, Word ou texte."_fr));
      return;
    }
    fichier_ = FichierChoisi{nom, e.champ("contenu")};
  }

  void enregistrer(Contexte& ctx, const Evenement& e) {
    if (!brouillon_) return;  // a second click after the save
    Brouillon& b = *brouillon_;
    b.lire(e, {"type", "titre", "numero", "delivreLe", "expireLe", "note"});
    b.effacerErreurs();
    // Filled by position, in the order in which SaisieDocumentCoffre declares its members. All of
    // them are strings, so a swapped pair would still compile.
    const SaisieDocumentCoffre s{b["id"], b["type"], b["titre"], b["numero"], b["delivreLe"], b["expireLe"], b["note"]};
    // When the write is refused, the draft and the picked file are kept, so the user can correct
    // the field and send again without choosing the file a second time.
    if (!ecrireDepuisDialogue([&] { enregistrerDocument(ctx.env, s, fichier_); }, {"type", "titre", "numero", "delivreLe", "expireLe", "note", "fichier"}, b))
      return;
    fermerTout();
    ctx.notifier(tr("Document rangé dans le coffre-fort"_fr));
  }

  void ouvrir(Contexte& ctx, const Evenement& e) {
    ctx.sansRendu();
    for (const auto& d : lireCoffre(ctx.env))
      if (d.id == e.cible) {
        try {
          // Under the host the file is opened there and nothing comes back. Without a host the
          // returned record holds the content, which is handed to the page as a download. A
          // document without a file has already thrown, so the name exists here.
          if (auto secours = ouvrirDocument(ctx.env, d))
            ctx.telechargerBase64(*d.fichier, secours->value("type", ""), secours->value("base64", ""));
        } catch (const ErreurMetier& err) {
          ctx.alerte(err.what());
        }
        return;
      }
  }

  // Changes nothing itself: it asks the question, and the id travels with the confirmation to
  // retirer.
  void demanderRetrait(Contexte& ctx, const Evenement& e) {
    ctx.sansRendu();
    for (const auto& d : lireCoffre(ctx.env))
      if (d.id == e.cible) {
        ctx.confirmer(traduire("Retirer « {1} » du coffre-fort ?"_fr, {{"1", d.titre}}), "juridique.confirmer-retrait", d.id);
        return;
      }
  }

  // No dialog is open to carry an error, so a failure is shown as an alert. The redraw that
  // follows reads the vault again and loses the row.
  void retirer(Contexte& ctx, const Evenement& e) {
    try {
      retirerDocument(ctx.env, e.cible);
      ctx.notifier(tr("Document retiré du coffre-fort"_fr));
    } catch (const ErreurMetier& err) {
      ctx.alerte(err.what());
    }
  }
};

// The constant exists for its initialiser, which registers the screen during static
// initialisation; the screen is created later through the factory.
const bool inscrit = inscrireEcran("juridique", [] { return std::make_unique<EcranJuridique>(); });

}  // namespace

}  // namespace kobel
