// Linux platform: XDG folders, POSIX durable writes, xdg-open and the
// FileManager1 D-Bus call, programs started with posix_spawnp.
#include "host/plateforme_linux.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

// POSIX leaves this declaration to the program; posix_spawnp receives it so that the child gets
// this process's environment.
extern char** environ;

namespace kobel::hote {

std::string texteErreurSysteme(int numero) { return std::system_category().message(numero); }

// Copies valid sequences and replaces one bad byte at a time, resuming on the very next byte: "a",
// 0xFF, "b" gives "a", U+FFFD, "b". The result is for display, since a replaced byte can no longer
// name the file.
std::string cheminEnTexte(const fs::path& chemin) {
  const std::string& s = chemin.native();
  std::string sortie;
  sortie.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The top bits of the first byte give the length: 0xC3 starts two bytes. A continuation byte
    // or 0xF8 and above gives 0, which is invalid.
    size_t longueur = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool valide = longueur > 0 && i + longueur <= s.size();
    for (size_t k = 1; valide && k < longueur; ++k)
      valide = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (valide && longueur > 1) {
      // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
      uint32_t cp = c & (0x7F >> longueur);
      for (size_t k = 1; k < longueur; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
      // The smallest code point that needs each length, indexed by that length. 0xC0 0xAF decodes
      // to 0x2F, below 0x80, and is refused as overlong.
      static const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
      valide = cp >= minimum[longueur] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (valide) {
      sortie.append(s, i, longueur);
      i += longueur;
    } else {
      sortie += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return sortie;
}

// ---------------------------------------------------------------------------

PlateformeLinux::PlateformeLinux(OptionsLinux options) : options_(std::move(options)) {}

// The environment is read through here so that `options_.variable` can stand in for it. A variable
// set to nothing is not the same as an absent one, so callers test for both.
std::optional<std::string> PlateformeLinux::variable(const std::string& nom) const {
  if (options_.variable) return options_.variable(nom);
  const char* v = std::getenv(nom.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

std::string PlateformeLinux::architecture() const {
  utsname u{};
  if (uname(&u) != 0) return "inconnue";
  return u.machine;
}

ResultatDossier PlateformeLinux::dossierProfil() const {
  auto home = variable("HOME");
  // A relative HOME is refused too, since it would change meaning with the current folder.
  if (!home || home->empty() || (*home)[0] != '/') return ResultatDossier::echec("Dossier utilisateur introuvable");
  return ResultatDossier::succes(fs::path(*home));
}

namespace {
// Normalising keeps a final slash, and "/home/a/" and "/home/a" would then compare as different
// paths. The root keeps its only slash.
fs::path sansBarreFinale(const fs::path& p) {
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}
}  // namespace

// Reads the user-dirs text line by line and skips any line it cannot use, without an error.
// `XDG_DOWNLOAD_DIR="$HOME/Recus"` under /home/a gives "DOWNLOAD" with /home/a/Recus; a later
// usable line for the same key replaces it.
std::map<std::string, fs::path> lireDossiersUtilisateur(std::string_view texte, const fs::path& home) {
  std::map<std::string, fs::path> dossiers;
  std::istringstream lignes{std::string(texte)};
  std::string ligne;
  while (std::getline(lignes, ligne)) {
    size_t i = ligne.find_first_not_of(" \t");
    if (i == std::string::npos || ligne[i] == '#') continue;
    size_t egal = ligne.find('=', i);
    if (egal == std::string::npos) continue;
    std::string cle = ligne.substr(i, egal - i);
    while (!cle.empty() && (cle.back() == ' ' || cle.back() == '\t')) cle.pop_back();
    // The prefix and the suffix take eight characters, so nine leave at least one for the name.
    // "XDG_DIR", where the two overlap, is refused by its size.
    if (cle.rfind("XDG_", 0) != 0 || cle.size() < 9 || cle.substr(cle.size() - 4) != "_DIR") continue;
    size_t debut = ligne.find_first_not_of(" \t", egal + 1);
    if (debut == std::string::npos || ligne[debut] != '"') continue;
    // The value, with shell backslash escapes undone, up to the closing quote.
    std::string valeur;
    bool ferme = false;
    for (size_t k = debut + 1; k < ligne.size(); ++k) {
      char c = ligne[k];
      if (c == '\\' && k + 1 < ligne.size()) {
        // The escaped character is taken as it is, so an escaped quote does not end the value.
        valeur += ligne[++k];
      } else if (c == '"') {
        ferme = true;
        break;
      } else {
        valeur += c;
      }
    }
    if (!ferme) continue;
    fs::path chemin;
    // The slash in the test keeps "$HOMEBASE" from passing for "$HOME". The leading slashes are
    // then removed, because joining `home` with an absolute path would drop `home`.
    if (valeur == "$HOME" || valeur.rfind("$HOME/", 0) == 0) {
      std::string reste = valeur.substr(5);
      while (!reste.empty() && reste.front() == '/') reste.erase(0, 1);
      chemin = reste.empty() ? home : home / reste;
    } else if (!valeur.empty() && valeur[0] == '/') {
      chemin = valeur;
    } else {
      continue;  // relative paths are not allowed by the format
    }
    if (sansBarreFinale(chemin) == sansBarreFinale(home)) continue;  // "$HOME/": the folder is not wanted
    chemin = sansBarreFinale(chemin);
    // "XDG_DOWNLOAD_DIR" has 16 characters: 8 are kept from index 4, "DOWNLOAD".
    std::string nom = cle.substr(4, cle.size() - 8);
    dossiers[nom] = chemin;
  }
  return dossiers;
}

namespace {
// The error_code form makes a missing or unreachable path count as no folder instead of throwing.
bool estDossier(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}
}  // namespace

// Collects the candidates in order of preference and returns the first that exists as a folder, so
// an outdated entry falls through to the next. Without a profile folder there is no answer, even
// if the variable is set.
std::optional<fs::path> PlateformeLinux::dossierUtilisateur(const std::string& cle,
                                                            const char* nomParDefaut) const {
  auto profil = dossierProfil();
  if (!profil.ok()) return std::nullopt;
  const fs::path& home = profil.chemin;
  std::vector<fs::path> candidats;
  // The user-dirs file (what a desktop writes, "Téléchargements" on a French one),
  // then the variable of the same name, then the usual English name.
  fs::path config;
  auto xdgConfig = variable("XDG_CONFIG_HOME");
  if (xdgConfig && !xdgConfig->empty() && (*xdgConfig)[0] == '/')
    config = *xdgConfig;
  else
    config = home / ".config";
  std::ifstream fichier(config / "user-dirs.dirs", std::ios::binary);
  if (fichier) {
    std::stringstream contenu;
    contenu << fichier.rdbuf();
    auto dossiers = lireDossiersUtilisateur(contenu.str(), home);
    if (auto it = dossiers.find(cle); it != dossiers.end()) candidats.push_back(it->second);
  }
  if (auto v = variable("XDG_" + cle + "_DIR"); v && !v->empty() && (*v)[0] == '/') candidats.emplace_back(*v);
  candidats.push_back(home / nomParDefaut);
  for (const auto& c : candidats)
    if (estDossier(c)) return c;
  return std::nullopt;
}

std::optional<fs::path> PlateformeLinux::dossierDocuments() const {
  return dossierUtilisateur("DOCUMENTS", "Documents");
}

std::optional<fs::path> PlateformeLinux::dossierTelechargements() const {
  return dossierUtilisateur("DOWNLOAD", "Downloads");
}

// HOME matters only when XDG_DATA_HOME is absent, empty or relative.
ResultatDossier PlateformeLinux::dossierDonnees() const {
  fs::path base;
  auto xdg = variable("XDG_DATA_HOME");
  if (xdg && !xdg->empty() && (*xdg)[0] == '/') {
    base = *xdg;
  } else {
    auto profil = dossierProfil();
    if (!profil.ok()) return ResultatDossier::echec("ni XDG_DATA_HOME ni HOME ne sont définis");
    base = profil.chemin / ".local" / "share";
  }
  return ResultatDossier::succes(base / KOBEL_ID_APPLICATION);
}

// Climbs to the nearest existing parent, then creates the folders on the way back down. Returns an
// empty text on success. A folder that already exists keeps its permissions.
std::string PlateformeLinux::creerDossierPrive(const fs::path& dossier) const {
  if (dossier.empty()) return texteErreurSysteme(ENOENT);
  std::error_code ec;
  if (fs::is_directory(dossier, ec)) return {};
  fs::path parent = dossier.parent_path();
  // The root is its own parent; the second test ends the recursion there.
  if (!parent.empty() && parent != dossier) {
    std::string e = creerDossierPrive(parent);
    if (!e.empty()) return e;
  }
  // EEXIST is let through because another process may have just created the folder. The next check
  // makes sure that what exists is a folder and not a file.
  if (::mkdir(dossier.c_str(), 0700) != 0 && errno != EEXIST) return texteErreurSysteme(errno);
  if (!fs::is_directory(dossier, ec)) return texteErreurSysteme(ENOTDIR);
  return {};
}

ResultatDossier PlateformeLinux::dossierTemporairePrive() const {
  fs::path base = "/tmp";
  if (auto t = variable("TMPDIR"); t && !t->empty() && (*t)[0] == '/' && estDossier(*t)) base = *t;
  // The user number in the name gives each user of a shared /tmp a separate folder.
  fs::path dossier = base / ("kobel-durim-" + std::to_string(::geteuid()));
  if (::mkdir(dossier.c_str(), 0700) != 0 && errno != EEXIST) return ResultatDossier::echec(texteErreurSysteme(errno));
  // Someone else may have made it first in a shared folder: it must be a real
  // folder (not a link), ours, and closed to others.
  struct stat st{};
  // lstat describes a link itself, where stat would describe its target and let a link pass as a
  // folder.
  if (::lstat(dossier.c_str(), &st) != 0) return ResultatDossier::echec(texteErreurSysteme(errno));
  if (!S_ISDIR(st.st_mode)) return ResultatDossier::echec(cheminEnTexte(dossier) + " n'est pas un dossier");
  if (st.st_uid != ::geteuid())
    return ResultatDossier::echec(cheminEnTexte(dossier) + " appartient à un autre utilisateur");
  // 077 covers the rights of group and others: 0755 leaves 055, so the folder is closed to 0700.
  // The owner is checked first, and later uses rely on both checks.
  if ((st.st_mode & 077) != 0 && ::chmod(dossier.c_str(), 0700) != 0)
    return ResultatDossier::echec(texteErreurSysteme(errno));
  return ResultatDossier::succes(dossier);
}

namespace {

// flock belongs to the open file, so a second open of the same file (in this
// process or another) is refused too, and the system drops it with the process.
class VerrouLinux : public VerrouDossier {
 public:
  explicit VerrouLinux(int fd) : fd_(fd) {}
  ~VerrouLinux() override { ::close(fd_); }

 private:
  int fd_;
};

}  // namespace

// Gives one of three outcomes: a lock, `occupe` with its text, or another error with its text. The
// lock file stays in the folder after release; its presence alone does not mean that the folder is
// held.
ResultatVerrou PlateformeLinux::verrouillerDossier(const fs::path& dossier) const {
  ResultatVerrou r;
  fs::path fichier = dossier / NOM_FICHIER_VERROU;
  // O_CLOEXEC matters for the lock: a started program that inherited the descriptor would keep the
  // folder locked after this process ended.
  int fd = ::open(fichier.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    r.erreur = texteErreurSysteme(errno);
    return r;
  }
  int res;
  // LOCK_NB answers at once instead of waiting for the holder; only an interrupted call is tried
  // again.
  do res = ::flock(fd, LOCK_EX | LOCK_NB);
  while (res != 0 && errno == EINTR);
  if (res != 0) {
    // Kept aside because close may change errno.
    int numero = errno;
    ::close(fd);
    r.occupe = numero == EWOULDBLOCK;
    r.erreur = texteErreurSysteme(numero);
    return r;
  }
  r.verrou = std::make_unique<VerrouLinux>(fd);
  return r;
}

// The whole text goes as a single piece, so both forms share the same steps and the same cleaning
// up.
ResultatEcriture PlateformeLinux::ecrireDurablement(const fs::path& temporaire, const fs::path& final,
                                                    std::string_view octets, bool exclusif) const {
  return ecrireDurablementEnFlux(
      temporaire, final, [&](const std::function<bool(std::string_view)>& ecrire) { return ecrire(octets); }, exclusif);
}

// The order is what makes the write durable: bytes, fsync, close, rename, then the folder.
// Renaming before fsync could leave an incomplete final file after a power cut. Both paths must be
// on the same file system, or the rename fails.
ResultatEcriture PlateformeLinux::ecrireDurablementEnFlux(const fs::path& temporaire, const fs::path& final,
                                                          const Producteur& produire, bool exclusif) const {
  int drapeaux = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (exclusif ? O_EXCL : O_TRUNC);
  // The umask applies to these rights, and the renamed file keeps them rather than those of the
  // file it replaces.
  int fd = ::open(temporaire.c_str(), drapeaux, 0666);
  if (fd < 0) return {EtapeEcriture::creation, texteErreurSysteme(errno)};
  auto echouer = [&](EtapeEcriture etape, int numero) {
    ::close(fd);
    ::unlink(temporaire.c_str());
    return ResultatEcriture{etape, numero ? texteErreurSysteme(numero) : std::string()};
  };
  int erreurEcriture = 0;
  // write may take only part of a piece, so the loop goes on from what was written. After the
  // first error, later pieces write nothing and return false; that first error is the one
  // reported.
  auto ecrire = [&](std::string_view octets) {
    size_t ecrit = 0;
    while (erreurEcriture == 0 && ecrit < octets.size()) {
      ssize_t n = ::write(fd, octets.data() + ecrit, octets.size() - ecrit);
      if (n < 0) {
        if (errno != EINTR) erreurEcriture = errno;
        continue;
      }
      ecrit += static_cast<size_t>(n);
    }
    return erreurEcriture == 0;
  };
  bool complet;
  try {
    complet = produire(ecrire);
  } catch (...) {
    ::close(fd);
    ::unlink(temporaire.c_str());
    throw;
  }
  // Tested before `complet`: a producer told of a failed write normally returns false as well, and
  // a full disk would otherwise be reported as `abandon`.
  if (erreurEcriture) return echouer(EtapeEcriture::ecriture, erreurEcriture);
  if (!complet) return echouer(EtapeEcriture::abandon, 0);
  if (::fsync(fd) != 0) return echouer(EtapeEcriture::synchronisation, errno);
  // close can still report a write error. The descriptor must not be closed a second time, so from
  // here on the failures no longer go through `echouer`.
  if (::close(fd) != 0) {
    int numero = errno;
    ::unlink(temporaire.c_str());
    return {EtapeEcriture::ecriture, texteErreurSysteme(numero)};
  }
  if (::rename(temporaire.c_str(), final.c_str()) != 0) {
    int numero = errno;
    ::unlink(temporaire.c_str());
    return {EtapeEcriture::renommage, texteErreurSysteme(numero)};
  }
  // The rename itself reaches the disk with the folder.
  int dossier = ::open(final.parent_path().empty() ? "." : final.parent_path().c_str(),
                       O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The final file is already in place, so a folder that cannot be opened does not turn the result
  // into a failure.
  if (dossier >= 0) {
    ::fsync(dossier);
    ::close(dossier);
  }
  return {};
}

// ---------------------------------------------------------------------------

ResultatLancement lancerProgramme(const std::vector<std::string>& arguments, Attente attente) {
  ResultatLancement r;
  if (arguments.empty()) {
    r.erreur = texteErreurSysteme(EINVAL);
    return r;
  }
  // The pointers lead into the strings of `arguments`, which must stay unchanged until the spawn
  // call returns. The null pointer ends the list.
  std::vector<char*> argv;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The child reads nothing and its standard output is dropped. Its standard error stays the
  // host's, and descriptors from 3 up are closed.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributs;
  posix_spawnattr_init(&attributs);
  // The child starts with default signals and its own session, so that it
  // neither inherits the host's blocked signals nor dies with it.
  sigset_t vide, defaut;
  sigemptyset(&vide);
  sigemptyset(&defaut);
  // An ignored signal stays ignored in the new program, and the development server ignores
  // SIGPIPE, so the default must be asked for.
  sigaddset(&defaut, SIGPIPE);
  sigaddset(&defaut, SIGINT);
  sigaddset(&defaut, SIGTERM);
  posix_spawnattr_setsigmask(&attributs, &vide);
  posix_spawnattr_setsigdefault(&attributs, &defaut);
  // The mask and the default set count only if their flags are given here.
  posix_spawnattr_setflags(&attributs, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  // Returns the error number itself rather than setting errno. A name without a slash is looked up
  // in PATH.
  int e = posix_spawnp(&pid, argv[0], &actions, &attributs, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributs);
  if (e != 0) {
    r.erreur = texteErreurSysteme(e);
    return r;
  }
  r.demarre = true;
  // `pid` is captured by value because the detached thread outlives this call.
  auto attendreFin = [pid]() {
    int statut = 0;
    while (::waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
    }
  };
  // Looks every 10 ms until the delay is over, and at least once even with a zero delay. Running
  // out of time is no error: `codeSortie` stays empty, which `reussi` counts as success.
  if (attente.attendre) {
    auto limite = std::chrono::steady_clock::now() + attente.delai;
    for (;;) {
      int statut = 0;
      pid_t fini = ::waitpid(pid, &statut, WNOHANG);
      if (fini == pid) {
        // A child ended by a signal gets 128 plus its number, as in a shell: SIGKILL, 9, gives
        // 137. That is never 0, so `reussi` is false.
        r.codeSortie = WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
        return r;
      }
      if (fini < 0 && errno != EINTR) return r;
      if (std::chrono::steady_clock::now() >= limite) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Still running (or not waited for): reap it when it ends.
  std::thread(attendreFin).detach();
  return r;
}

// `ouvrir` and `ouvrirAdresse` both pass through here, so a `lanceur` given in the options
// replaces every start they make.
ResultatLancement PlateformeLinux::lancer(const std::vector<std::string>& arguments, Attente attente) const {
  if (options_.lanceur) return options_.lanceur(arguments, attente);
  return lancerProgramme(arguments, attente);
}

ResultatLancement PlateformeLinux::ouvrir(const fs::path& chemin, Attente attente) const {
  // Always an absolute path, so it can never be read as an option.
  std::error_code ec;
  fs::path absolu = fs::absolute(chemin, ec);
  return lancer({"xdg-open", (ec ? chemin : absolu).string()}, attente);
}

// Nothing is waited for, so success means only that xdg-open started.
ResultatLancement PlateformeLinux::ouvrirAdresse(const std::string& adresse) const {
  return lancer({"xdg-open", adresse}, Attente::aucune());
}

namespace {
// Returns true once the file manager has answered, and false on any failure, so that the caller
// can fall back. The call blocks for up to 5 seconds.
bool montrerParDbus(const std::vector<std::string>& uris) {
  GError* erreur = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &erreur);
  if (!bus) {
    g_clear_error(&erreur);
    return false;
  }
  GVariantBuilder liste;
  g_variant_builder_init(&liste, G_VARIANT_TYPE("as"));
  for (const auto& u : uris) g_variant_builder_add(&liste, "s", u.c_str());
  // The call takes over the new variant, which has emptied the builder, so neither is released
  // here.
  GVariant* reponse = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(ass)", &liste, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &erreur);
  g_object_unref(bus);
  if (!reponse) {
    g_clear_error(&erreur);
    return false;
  }
  g_variant_unref(reponse);
  return true;
}
}  // namespace

void PlateformeLinux::montrerDansDossier(const fs::path& fichier) const {
  std::error_code ec;
  fs::path absolu = fs::absolute(fichier, ec);
  if (ec) absolu = fichier;
  GError* erreur = nullptr;
  // Accepts only an absolute path and returns null otherwise, which leads to the fallback below.
  gchar* uri = g_filename_to_uri(absolu.c_str(), nullptr, &erreur);
  bool montre = false;
  if (uri) {
    // The vector holds its own copy, so the GLib text can be freed before the call.
    std::vector<std::string> uris{uri};
    g_free(uri);
    montre = options_.montrerElements ? options_.montrerElements(uris) : montrerParDbus(uris);
  } else {
    g_clear_error(&erreur);
  }
  if (!montre) ouvrir(absolu.parent_path(), Attente::aucune());
}

std::unique_ptr<Plateforme> plateformeSysteme() {
  // Blocks of 128 KiB and more get their own mapping, given back to the
  // system when freed. Left to itself the allocator raises that threshold to
  // the largest block freed so far (tens of megabytes after a backup of a
  // large store), and the next large texts then stay in its heaps: measured,
  // the window kept about 50 MB more after the automatic backup of the large
  // shop. Setting the threshold keeps it fixed.
  static const bool regle = mallopt(M_MMAP_THRESHOLD, 128 * 1024) != 0;
  (void)regle;
  return std::make_unique<PlateformeLinux>();
}

// Freed blocks of a background thread's arena are kept by the allocator for
// later use; a backup of a large store leaves tens of megabytes so.
void PlateformeLinux::rendreMemoireLibre() const { malloc_trim(0); }

}  // namespace kobel::hote
