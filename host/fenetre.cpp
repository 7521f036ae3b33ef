#include "host/fenetre.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <sstream>
#include <string>
#include <thread>

#include "host/commandes.hpp"
#include "host/donnees.hpp"
#include "host/geometrie.hpp"
#include "host/plateforme.hpp"
#include "ui/core/application.hpp"
#include "ui/core/ressources.hpp"

namespace kobel::hote {

namespace {

constexpr const char* SCHEMA = "kobel";
constexpr const char* ORIGINE = "kobel://app/";
constexpr const char* CANAL = "kobel";

bool commencePar(std::string_view texte, std::string_view debut) {
  return texte.size() >= debut.size() && texte.substr(0, debut.size()) == debut;
}

bool estAdresseApplication(std::string_view uri) { return commencePar(uri, ORIGINE); }

// Addresses that the default browser may be given; anything else (file:,
// javascript:, other programs' schemes) is simply refused.
bool adresseExterneAutorisee(std::string_view uri) {
  for (std::string_view s : {"http://", "https://", "mailto:", "tel:"})
    if (uri.size() > s.size() && g_ascii_strncasecmp(uri.data(), s.data(), s.size()) == 0) return true;
  return false;
}

// One message of the page waiting for its answer.
struct Message {
  std::string texte;
  WebKitScriptMessageReply* reponse;
  JSCContext* contexte;
};

struct Reponse {
  std::string texte;
  std::string erreur;
  WebKitScriptMessageReply* reponse;
  JSCContext* contexte;
};

class Fenetre {
 public:
  // The store is opened on the worker thread, while the window and the web
  // process start: events wait for it in the queue. `surEchec` runs on the
  // window's thread when the store cannot be opened.
  Fenetre(ConfigurationApplication config, std::function<void(std::string)> surEchec)
      : config_(std::move(config)), surEchec_(std::move(surEchec)) {
    travailleur_ = std::thread([this] { boucle(); });
  }

  ~Fenetre() {
    {
      std::lock_guard<std::mutex> g(verrou_);
      arret_ = true;
    }
    attente_.notify_all();
    if (travailleur_.joinable()) travailleur_.join();
    for (auto& m : file_) liberer(m.reponse, m.contexte);
  }

  // Events are answered in the order they came, off the window's thread, so a
  // slow command (opening a page in the browser) never freezes the window.
  void recevoir(Message m) {
    {
      std::lock_guard<std::mutex> g(verrou_);
      file_.push_back(std::move(m));
    }
    attente_.notify_one();
  }

  static void liberer(WebKitScriptMessageReply* reponse, JSCContext* contexte) {
    if (reponse) webkit_script_message_reply_unref(reponse);
    if (contexte) g_object_unref(contexte);
  }

 private:
  void boucle() {
    std::unique_ptr<Application> application;
    try {
      application = std::make_unique<Application>(std::move(config_));
    } catch (const std::exception& e) {
      auto* message = new std::pair<std::function<void(std::string)>, std::string>(surEchec_, e.what());
      g_idle_add(
          [](gpointer d) -> gboolean {
            std::unique_ptr<std::pair<std::function<void(std::string)>, std::string>> m(
                static_cast<std::pair<std::function<void(std::string)>, std::string>*>(d));
            if (m->first) m->first(m->second);
            return G_SOURCE_REMOVE;
          },
          message);
      return;
    }
    for (;;) {
      Message m;
      {
        std::unique_lock<std::mutex> g(verrou_);
        attente_.wait(g, [this] { return arret_ || !file_.empty(); });
        if (arret_) return;
        m = std::move(file_.front());
        file_.pop_front();
      }
      auto* r = new Reponse{{}, {}, m.reponse, m.contexte};
      try {
        r->texte = application->traiter(m.texte);
      } catch (const std::exception& e) {
        r->erreur = e.what();
      }
      g_idle_add(
          [](gpointer donnee) -> gboolean {
            std::unique_ptr<Reponse> rep(static_cast<Reponse*>(donnee));
            if (rep->erreur.empty()) {
              JSCValue* valeur = jsc_value_new_string(rep->contexte, rep->texte.c_str());
              webkit_script_message_reply_return_value(rep->reponse, valeur);
              g_object_unref(valeur);
            } else {
              webkit_script_message_reply_return_error_message(rep->reponse, rep->erreur.c_str());
            }
            liberer(rep->reponse, rep->contexte);
            return G_SOURCE_REMOVE;
          },
          r);
    }
  }

  ConfigurationApplication config_;
  std::function<void(std::string)> surEchec_;
  std::thread travailleur_;
  std::mutex verrou_;
  std::condition_variable attente_;
  std::deque<Message> file_;
  bool arret_ = false;
};

struct Etat {
  const Plateforme* plateforme = nullptr;
  Fenetre* fenetre = nullptr;
  gint64 dernierRedemarrage = 0;
};

// ---- kobel://app/... : the embedded files ----------------------------------
void servirRessource(WebKitURISchemeRequest* requete, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(requete);
  if (!uri || !estAdresseApplication(uri)) {
    GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Adresse inconnue");
    webkit_uri_scheme_request_finish_error(requete, e);
    g_error_free(e);
    return;
  }
  const char* brut = webkit_uri_scheme_request_get_path(requete);
  gchar* decode = brut ? g_uri_unescape_string(brut, nullptr) : nullptr;
  std::string chemin = decode ? decode : "/";
  g_free(decode);
  const Ressource& r = resoudreRessource(chemin);
  GInputStream* flux = g_memory_input_stream_new_from_data(r.octets, static_cast<gssize>(r.taille), nullptr);
  WebKitURISchemeResponse* reponse = webkit_uri_scheme_response_new(flux, static_cast<gint64>(r.taille));
  webkit_uri_scheme_response_set_status(reponse, 200, "OK");
  // WebKit takes the bare media type here; text files are all UTF-8.
  std::string type = typeMime(r.chemin);
  if (auto pv = type.find(';'); pv != std::string::npos) type.resize(pv);
  webkit_uri_scheme_response_set_content_type(reponse, type.c_str());
  SoupMessageHeaders* entetes = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(entetes, "Cache-Control", "no-cache");
  // Module scripts are fetched in CORS mode, and a custom scheme's origin is
  // only its own when the response says so.
  soup_message_headers_append(entetes, "Access-Control-Allow-Origin", "kobel://app");
  webkit_uri_scheme_response_set_http_headers(reponse, entetes);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(requete, reponse);
  g_object_unref(reponse);
  g_object_unref(flux);
}

// ---- the "kobel" channel: event in, response out ----------------------------
gboolean recevoirMessage(WebKitUserContentManager*, JSCValue* valeur, WebKitScriptMessageReply* reponse,
                         gpointer donnee) {
  auto* etat = static_cast<Etat*>(donnee);
  std::string texte;
  if (jsc_value_is_string(valeur)) {
    gchar* t = jsc_value_to_string(valeur);
    texte = t ? t : "";
    g_free(t);
  } else {
    gchar* t = jsc_value_to_json(valeur, 0);
    texte = t ? t : "";
    g_free(t);
  }
  webkit_script_message_reply_ref(reponse);
  JSCContext* contexte = jsc_value_get_context(valeur);
  g_object_ref(contexte);
  etat->fenetre->recevoir({std::move(texte), reponse, contexte});
  return TRUE;
}

// ---- leaving the application ------------------------------------------------
gboolean deciderNavigation(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                           gpointer donnee) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* etat = static_cast<Etat*>(donnee);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* brut = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string uri = brut ? brut : "";
  bool interne = estAdresseApplication(uri) || uri == "about:blank" || uri == "about:srcdoc";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && interne) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  if (!interne && adresseExterneAutorisee(uri)) etat->plateforme->ouvrirAdresse(uri);
  return TRUE;
}

GtkWidget* refuserFenetre(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void processusTermine(WebKitWebView* vue, WebKitWebProcessTerminationReason raison, gpointer donnee) {
  // A crashed page comes back by itself (at most every few seconds).
  auto* etat = static_cast<Etat*>(donnee);
  if (raison == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  gint64 maintenant = g_get_monotonic_time();
  if (maintenant - etat->dernierRedemarrage < 5 * G_USEC_PER_SEC) return;
  etat->dernierRedemarrage = maintenant;
  webkit_web_view_load_uri(vue, (std::string(ORIGINE) + "index.html").c_str());
}

void poserIcone(GtkWindow* fenetre) {
  const Ressource* logo = trouverRessource("/logo-compact.png");
  if (!logo) logo = trouverRessource("/logo-kobel.png");
  if (!logo) return;
  GdkPixbufLoader* chargeur = gdk_pixbuf_loader_new();
  if (gdk_pixbuf_loader_write(chargeur, reinterpret_cast<const guchar*>(logo->octets), logo->taille, nullptr) &&
      gdk_pixbuf_loader_close(chargeur, nullptr)) {
    if (GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(chargeur)) gtk_window_set_icon(fenetre, image);
  } else {
    gdk_pixbuf_loader_close(chargeur, nullptr);
  }
  g_object_unref(chargeur);
}

// The work area (the screen less its panels) of the screen the window opens
// on: the primary one, else the first.
std::optional<TailleFenetre> zoneDeTravail() {
  GdkDisplay* affichage = gdk_display_get_default();
  if (!affichage) return std::nullopt;
  GdkMonitor* ecran = gdk_display_get_primary_monitor(affichage);
  if (!ecran && gdk_display_get_n_monitors(affichage) > 0) ecran = gdk_display_get_monitor(affichage, 0);
  if (!ecran) return std::nullopt;
  GdkRectangle zone{};
  gdk_monitor_get_workarea(ecran, &zone);
  return TailleFenetre{zone.width, zone.height};
}

void demarrer(const std::string& message) {
  throw std::runtime_error(message);
}

// Measurement runs (scripts/mesurer-evenements.sh): KOBEL_MESURE names a file
// holding one JavaScript expression (scripts/mesure-evenements.js), evaluated
// in the page once after its first render; its result is printed on stderr
// as "Mesure : …". Without the variable nothing is read or run.
struct Mesure {
  WebKitWebView* vue = nullptr;
  std::string script;
};

void mesureFinie(GObject* source, GAsyncResult* resultat, gpointer) {
  GError* erreur = nullptr;
  JSCValue* valeur = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), resultat, &erreur);
  if (valeur) {
    char* texte = jsc_value_to_string(valeur);
    std::fprintf(stderr, "Mesure : %s\n", texte);
    g_free(texte);
    g_object_unref(valeur);
  } else {
    std::fprintf(stderr, "Mesure : échec (%s)\n", erreur ? erreur->message : "?");
    if (erreur) g_error_free(erreur);
  }
  std::fflush(stderr);
}

gboolean lancerMesure(gpointer donnee) {
  auto* m = static_cast<Mesure*>(donnee);
  std::string corps = "return (\n" + m->script + "\n);";
  webkit_web_view_call_async_javascript_function(m->vue, corps.c_str(), static_cast<gssize>(corps.size()), nullptr,
                                                 nullptr, nullptr, nullptr, mesureFinie, nullptr);
  return G_SOURCE_REMOVE;
}

// Everything one run holds; built by the first activation of the primary
// instance, so that a second start (which only hands over) never opens the store.
struct Execution {
  std::unique_ptr<Plateforme> plateforme;
  DossierDonnees dossier;
  std::unique_ptr<CommandesHote> commandes;
  std::unique_ptr<Fenetre> fenetre;
  Etat etat;
  WebKitWebContext* contexte = nullptr;
  GtkWidget* fenetreGtk = nullptr;
  std::string erreur;
  Mesure mesure;

  ~Execution() {
    // The worker thread ends (and the store closes) before the lock is dropped.
    fenetre.reset();
    if (contexte) g_object_unref(contexte);
  }
};

// The web view's settings that keep it small: no GPU compositing (on the
// software renderer it costs memory and draws nothing better here), the
// cache model of a single local document, no page cache (there is no
// back navigation).
void reglerVue(WebKitWebView* vue) {
  WebKitSettings* reglages = webkit_web_view_get_settings(vue);
#ifdef KOBEL_DEVELOPPEMENT
  webkit_settings_set_enable_developer_extras(reglages, TRUE);
  webkit_settings_set_enable_write_console_messages_to_stdout(reglages, TRUE);
#else
  webkit_settings_set_enable_developer_extras(reglages, FALSE);
#endif
  webkit_settings_set_javascript_can_open_windows_automatically(reglages, FALSE);
  webkit_settings_set_hardware_acceleration_policy(reglages, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_page_cache(reglages, FALSE);
}

void construire(GtkApplication* app, Execution& x) {
  x.plateforme = plateformeSysteme();
  x.dossier = ouvrirDossierDonnees(*x.plateforme);
  if (!x.dossier.ok()) demarrer(x.dossier.erreur);
  x.commandes = std::make_unique<CommandesHote>(*x.plateforme);

  ConfigurationApplication config;
  config.cheminStockage = x.dossier.fichierStockage().string();
  config.hote = x.commandes.get();
  if (const char* fichier = g_getenv("KOBEL_MESURE"); fichier && *fichier) {
    std::ifstream f(fichier);
    std::ostringstream texte;
    texte << f.rdbuf();
    x.mesure.script = texte.str();
  }
  config.surPremierRendu = [&x] {
    std::fputs("Interface affichée\n", stderr);
    std::fflush(stderr);
    // From the worker thread: the page is reached from the main loop.
    if (!x.mesure.script.empty()) g_idle_add(lancerMesure, &x.mesure);
  };
  config.apresTravailDeFond = [p = x.plateforme.get()] { p->rendreMemoireLibre(); };
  x.fenetre = std::make_unique<Fenetre>(std::move(config), [app, &x](std::string erreur) {
    x.erreur = std::move(erreur);
    g_application_quit(G_APPLICATION(app));
  });
  x.etat = Etat{x.plateforme.get(), x.fenetre.get(), 0};

  // Nothing is kept by the web view itself: every record lives in the store.
  x.contexte = webkit_web_context_new_ephemeral();
  webkit_web_context_set_cache_model(x.contexte, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(x.contexte, SCHEMA, servirRessource, nullptr, nullptr);
  WebKitSecurityManager* securite = webkit_web_context_get_security_manager(x.contexte);
  webkit_security_manager_register_uri_scheme_as_secure(securite, SCHEMA);
  webkit_security_manager_register_uri_scheme_as_local(securite, SCHEMA);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(securite, SCHEMA);

  WebKitUserContentManager* contenu = webkit_user_content_manager_new();
  g_signal_connect(contenu, (std::string("script-message-with-reply-received::") + CANAL).c_str(),
                   G_CALLBACK(recevoirMessage), &x.etat);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(contenu, CANAL, nullptr))
    demarrer("le canal de messages de la page ne peut pas être ouvert");

  auto* vue = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", x.contexte, "user-content-manager",
                                           contenu, nullptr));
  g_object_unref(contenu);
  reglerVue(vue);
  x.mesure.vue = vue;
  g_signal_connect(vue, "decide-policy", G_CALLBACK(deciderNavigation), &x.etat);
  g_signal_connect(vue, "create", G_CALLBACK(refuserFenetre), nullptr);
  g_signal_connect(vue, "web-process-terminated", G_CALLBACK(processusTermine), &x.etat);

  GtkWidget* fenetreGtk = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(fenetreGtk), "ZAMBU KOLI");
  const GeometrieFenetre geometrie = geometrieFenetre(zoneDeTravail());
  gtk_window_set_default_size(GTK_WINDOW(fenetreGtk), geometrie.initiale.largeur, geometrie.initiale.hauteur);
  GdkGeometry minimum{};
  minimum.min_width = geometrie.minimum.largeur;
  minimum.min_height = geometrie.minimum.hauteur;
  gtk_window_set_geometry_hints(GTK_WINDOW(fenetreGtk), nullptr, &minimum, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(fenetreGtk), TRUE);
  if (geometrie.agrandie) gtk_window_maximize(GTK_WINDOW(fenetreGtk));
  poserIcone(GTK_WINDOW(fenetreGtk));
  gtk_container_add(GTK_CONTAINER(fenetreGtk), GTK_WIDGET(vue));
  x.fenetreGtk = fenetreGtk;

  webkit_web_view_load_uri(vue, (std::string(ORIGINE) + "index.html").c_str());
  gtk_widget_show_all(fenetreGtk);
  gtk_widget_grab_focus(GTK_WIDGET(vue));
}

// Runs in the primary instance: at its start, and each time another start of
// the program hands over to it.
void activer(GtkApplication* app, gpointer donnee) {
  auto& x = *static_cast<Execution*>(donnee);
  if (!x.erreur.empty()) return;  // failing: ending, nothing more is opened
  if (x.fenetreGtk) {
    std::fputs("Fenêtre existante ramenée au premier plan\n", stderr);
    std::fflush(stderr);
    gtk_window_present(GTK_WINDOW(x.fenetreGtk));
    return;
  }
  try {
    construire(app, x);
  } catch (const std::exception& e) {
    x.erreur = e.what();
    g_application_quit(G_APPLICATION(app));
  }
}

}  // namespace

int lancerFenetre() {
  // No command-line argument is read: GTK gets none either. The display comes
  // first: the application's start-up needs it.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* affichage = g_getenv("DISPLAY");
    const char* wayland = g_getenv("WAYLAND_DISPLAY");
    std::fprintf(stderr, "Erreur pendant le démarrage de ZAMBU KOLI : %s\n",
                 (std::string("impossible d'ouvrir l'affichage graphique") +
                  (affichage || wayland ? std::string(" (") + (wayland ? wayland : affichage) + ")"
                                        : " (DISPLAY n'est pas défini)"))
                     .c_str());
    return 1;
  }
  Execution x;
  // One instance per user session: a second start asks the running one (over
  // the session bus) to show its window, then ends without touching the store.
  // Without a session bus every start is its own instance, and the data
  // folder's lock refuses the second.
  GtkApplication* app = gtk_application_new(KOBEL_ID_APPLICATION, G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(app, "activate", G_CALLBACK(activer), &x);
  GError* erreur = nullptr;
  if (!g_application_register(G_APPLICATION(app), nullptr, &erreur)) {
    std::string texte = erreur ? erreur->message : "";
    if (erreur) g_error_free(erreur);
    g_object_unref(app);
    std::fprintf(stderr, "Erreur pendant le démarrage de ZAMBU KOLI : %s\n", texte.c_str());
    return 1;
  }
  if (g_application_get_is_remote(G_APPLICATION(app))) {
    g_application_activate(G_APPLICATION(app));
    // The activation is only queued on the session bus: sent before the
    // process ends, or the running window may never hear of it.
    if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app)))
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    std::fputs("ZAMBU KOLI est déjà ouvert : sa fenêtre est ramenée au premier plan.\n", stderr);
    g_object_unref(app);
    return 0;
  }
  int code = g_application_run(G_APPLICATION(app), 0, nullptr);
  g_object_unref(app);
  if (!x.erreur.empty()) {
    std::fprintf(stderr, "Erreur pendant le démarrage de ZAMBU KOLI : %s\n", x.erreur.c_str());
    return 1;
  }
  return code;
}

}  // namespace kobel::hote
