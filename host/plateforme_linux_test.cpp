// The Linux platform: user folders, data folder, private temporary folder,
// durable writes and programs started without a shell.
#include "host/plateforme_linux.hpp"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/donnees.hpp"
#include "host/essai_hote.hpp"

using namespace kobel::hote;
using kobel::hote::essai::BacASable;

// One text holds every case at once. A value is kept only if its quotes close, it is absolute once
// $HOME is replaced, and it is not the home folder itself; of the eight assignments, three pass.
TEST(DossiersUtilisateur, LectureDuFichierUserDirs) {
  const fs::path home = "/home/awa";
  const std::string texte =
      "# This file is written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
      "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n"
      "  XDG_DOCUMENTS_DIR = \"/media/donnees/Mes \\\"documents\\\"\"  \n"
      "XDG_MUSIC_DIR=\"$HOME/\"\n"
      "XDG_PICTURES_DIR=\"Images\"\n"
      "XDG_VIDEOS_DIR=\"$HOME/Vidéos\n"
      "XDG_TEMPLATES_DIR=\"$HOME\"\n"
      "AUTRE=\"$HOME/x\"\n";
  auto d = lireDossiersUtilisateur(texte, home);
  EXPECT_EQ(d["DESKTOP"], home / "Bureau");
  EXPECT_EQ(d["DOWNLOAD"], home / "Téléchargements");
  // Spaces around the name and the equals sign are accepted, and a backslash before a quote inside
  // the value yields a plain quote.
  EXPECT_EQ(d["DOCUMENTS"], fs::path("/media/donnees/Mes \"documents\""));
  EXPECT_EQ(d.count("MUSIC"), 0u) << "$HOME/ means: not wanted";
  EXPECT_EQ(d.count("TEMPLATES"), 0u);
  EXPECT_EQ(d.count("PICTURES"), 0u) << "relative paths are not allowed";
  EXPECT_EQ(d.count("VIDEOS"), 0u) << "unterminated quote";
  // The size also proves that AUTRE was ignored. It stays at 3 because the absent keys were tested
  // with count: operator[] would have inserted an empty entry for each.
  EXPECT_EQ(d.size(), 3u);
}

// The same platform object is asked again after each change, so an answer remembered from an
// earlier call would fail here.
TEST(DossiersUtilisateur, OrdreDesSources) {
  BacASable b;
  // Nothing exists yet.
  EXPECT_EQ(b.plateforme.dossierTelechargements(), std::nullopt);
  EXPECT_EQ(b.plateforme.dossierDocuments(), std::nullopt);
  fs::create_directories(b.home / "Downloads");
  EXPECT_EQ(b.plateforme.dossierTelechargements(), b.home / "Downloads");
  // The environment variable wins over ~/Downloads, the user-dirs file over both.
  fs::create_directories(b.racine / "var");
  b.env["XDG_DOWNLOAD_DIR"] = (b.racine / "var").string();
  EXPECT_EQ(b.plateforme.dossierTelechargements(), b.racine / "var");
  fs::create_directories(b.home / "Téléchargements");
  b.userDirs("XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n");
  EXPECT_EQ(b.plateforme.dossierTelechargements(), b.home / "Téléchargements");
  // XDG_CONFIG_HOME says where the user-dirs file is.
  fs::create_directories(b.racine / "conf");
  b.env["XDG_CONFIG_HOME"] = (b.racine / "conf").string();
  // The new configuration folder is empty, so no user-dirs file is found and the variable set
  // earlier comes next.
  EXPECT_EQ(b.plateforme.dossierTelechargements(), b.racine / "var");
  b.env["XDG_CONFIG_HOME"] = "relatif";  // ignored: back to ~/.config
  EXPECT_EQ(b.plateforme.dossierTelechargements(), b.home / "Téléchargements");
  b.env.erase("HOME");
  // XDG_DOWNLOAD_DIR still names an existing folder at this point, yet nothing is returned:
  // without HOME, no source is used.
  EXPECT_EQ(b.plateforme.dossierTelechargements(), std::nullopt);
  EXPECT_EQ(b.plateforme.dossierProfil().erreur, "Dossier utilisateur introuvable");
  // An empty HOME counts as a missing one.
  b.env["HOME"] = "";
  EXPECT_EQ(b.plateforme.dossierProfil().erreur, "Dossier utilisateur introuvable");
}

// XDG_DATA_HOME is used only when absolute; a relative value gives the same path under the home
// folder as no value at all.
TEST(DossierDonnees, XdgDataHomePuisHome) {
  BacASable b;
  b.env["XDG_DATA_HOME"] = "/srv/donnees";
  EXPECT_EQ(b.plateforme.dossierDonnees().chemin, fs::path("/srv/donnees") / KOBEL_ID_APPLICATION);
  b.env["XDG_DATA_HOME"] = "relatif/donnees";
  EXPECT_EQ(b.plateforme.dossierDonnees().chemin, b.home / ".local" / "share" / KOBEL_ID_APPLICATION);
  b.env.erase("XDG_DATA_HOME");
  EXPECT_EQ(b.plateforme.dossierDonnees().chemin, b.home / ".local" / "share" / KOBEL_ID_APPLICATION);
  b.env.erase("HOME");
  EXPECT_FALSE(b.plateforme.dossierDonnees().ok());
}

TEST(DossierDonnees, CreeLisibleParLUtilisateurSeul) {
  BacASable b;
  fs::path d = b.racine / "a" / "b" / "c";
  EXPECT_EQ(b.plateforme.creerDossierPrive(d), "");
  // All three levels were missing, and each must be 0700, not only the last one: parents made with
  // the usual umask would be open to others.
  for (fs::path p : {d, d.parent_path(), d.parent_path().parent_path()}) {
    struct stat st{};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
  }
  EXPECT_EQ(b.plateforme.creerDossierPrive(d), "") << "already there";
  std::ofstream(b.racine / "fichier") << "x";
  // A regular file stands where a parent folder is needed; the failure comes back as text, the
  // empty string being success.
  EXPECT_NE(b.plateforme.creerDossierPrive(b.racine / "fichier" / "sous"), "");
}

// One process per data folder: the lock refuses a second holder (another open
// in this process, or a child process) until the first is dropped, and the
// system drops it when its process ends.
TEST(DossierDonnees, UnSeulDetenteurALaFois) {
  BacASable b;
  fs::path d = b.racine / "donnees";
  // This result owns the lock, so it must stay alive until the second opening and the child
  // process have both been refused.
  auto premier = ouvrirDossierDonnees(b.plateforme, d);
  ASSERT_TRUE(premier.ok()) << premier.erreur;
  EXPECT_EQ(premier.fichierStockage(), d / NOM_STOCKAGE);
  EXPECT_TRUE(fs::exists(d / NOM_FICHIER_VERROU));

  auto second = ouvrirDossierDonnees(b.plateforme, d);
  EXPECT_FALSE(second.ok());
  EXPECT_EQ(second.verrou, nullptr);
  EXPECT_NE(second.erreur.find("est déjà utilisé par ZAMBU KOLI"), std::string::npos) << second.erreur;
  EXPECT_NE(second.erreur.find(d.string()), std::string::npos);

  pid_t enfant = fork();
  // The child reports through its exit code, 0 when the folder is busy. With _exit, neither
  // destructors nor exit handlers run in its copy of the test.
  if (enfant == 0) _exit(b.plateforme.verrouillerDossier(d).occupe ? 0 : 1);
  int statut = 0;
  // The child must have finished before the lock is dropped below, or it could find the folder
  // free.
  ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
  EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << "another process is refused too";

  premier.verrou.reset();
  EXPECT_TRUE(ouvrirDossierDonnees(b.plateforme, d).ok()) << "free again once dropped";

  // A folder that cannot hold the lock file says why.
  std::ofstream(b.racine / "fichier") << "x";
  auto r = b.plateforme.verrouillerDossier(b.racine / "fichier");
  EXPECT_FALSE(r.ok());
  // A failure to create the lock file is kept apart from a folder in use: occupe stays false and
  // erreur gives the reason.
  EXPECT_FALSE(r.occupe);
  EXPECT_FALSE(r.erreur.empty());
}

TEST(DossierTemporaire, PriveEtVerifie) {
  BacASable b;
  auto t = b.plateforme.dossierTemporairePrive();
  ASSERT_TRUE(t.ok()) << t.erreur;
  // The name ends with the effective user id, for example kobel-durim-1000, so users sharing one
  // temporary folder do not collide.
  EXPECT_EQ(t.chemin, b.racine / "tmp" / ("kobel-durim-" + std::to_string(geteuid())));
  struct stat st{};
  // lstat looks at the entry itself, where stat would report on the target of a link.
  ASSERT_EQ(lstat(t.chemin.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Opened to others by mistake: closed again.
  chmod(t.chemin.c_str(), 0777);
  ASSERT_TRUE(b.plateforme.dossierTemporairePrive().ok());
  ASSERT_EQ(lstat(t.chemin.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A link or a file in its place is refused.
  fs::remove(t.chemin);
  fs::create_directory_symlink(b.racine, t.chemin);
  // The link leads to a real directory, so a check that followed links would accept it.
  EXPECT_FALSE(b.plateforme.dossierTemporairePrive().ok());
  fs::remove(t.chemin);
  std::ofstream(t.chemin) << "x";
  EXPECT_FALSE(b.plateforme.dossierTemporairePrive().ok());
}

TEST(EcritureDurable, RemplaceOuLaisseLAncien) {
  BacASable b;
  fs::path final = b.racine / "f.json", tmp = b.racine / "f.json.tmp";
  ASSERT_TRUE(b.plateforme.ecrireDurablement(tmp, final, "un", false).ok());
  ASSERT_TRUE(b.plateforme.ecrireDurablement(tmp, final, "deux", false).ok());
  EXPECT_EQ(BacASable::lire(final), "deux");
  EXPECT_FALSE(fs::exists(tmp));

  // Exclusive: a file already at the temporary name is never reused.
  std::ofstream(tmp) << "là";
  auto r = b.plateforme.ecrireDurablement(tmp, final, "trois", true);
  EXPECT_EQ(r.etape, EtapeEcriture::creation);
  EXPECT_FALSE(r.erreur.empty());
  EXPECT_EQ(BacASable::lire(final), "deux");
  // Creating the link below would throw if this file were still there.
  fs::remove(tmp);

  // A link at the temporary name is not followed.
  fs::path cible = b.racine / "cible";
  std::ofstream(cible) << "intacte";
  fs::create_symlink(cible, tmp);
  // The write is not exclusive, so the refusal comes from the link itself and not from the flag.
  EXPECT_EQ(b.plateforme.ecrireDurablement(tmp, final, "quatre", false).etape, EtapeEcriture::creation);
  EXPECT_EQ(BacASable::lire(cible), "intacte");
  fs::remove(tmp);

  // The rename is refused: the temporary file does not stay behind.
  fs::create_directories(b.racine / "d.json" / "plein");
  // The target is a directory that is not empty, so the temporary file is written normally and
  // only the last step, the rename, can fail.
  r = b.plateforme.ecrireDurablement(b.racine / "d.json.tmp", b.racine / "d.json", "x", false);
  EXPECT_EQ(r.etape, EtapeEcriture::renommage);
  EXPECT_FALSE(fs::exists(b.racine / "d.json.tmp"));
}

TEST(Programmes, ArgumentsSansShell) {
  // Each argument reaches the program exactly, whatever it holds.
  auto r = lancerProgramme({"test", "a b;c $(id) `x` > f", "=", "a b;c $(id) `x` > f"}, Attente::jusqua());
  EXPECT_TRUE(r.demarre);
  EXPECT_EQ(r.codeSortie, 0);
  // A program that runs and exits with 1 has started but not succeeded; this also shows that the 0
  // above was a real comparison.
  r = lancerProgramme({"test", "a", "=", "b"}, Attente::jusqua());
  EXPECT_EQ(r.codeSortie, 1);
  EXPECT_FALSE(r.reussi());
}

TEST(Programmes, IntrouvableOuToujoursEnCours) {
  auto r = lancerProgramme({"kobel-programme-qui-nexiste-pas"}, Attente::jusqua());
  EXPECT_FALSE(r.demarre);
  EXPECT_FALSE(r.erreur.empty());
  auto debut = std::chrono::steady_clock::now();
  r = lancerProgramme({"sleep", "3"}, Attente::jusqua(std::chrono::milliseconds(100)));
  // The wait ends after about 100 ms; two seconds leave room for a slow machine while staying
  // below the three of the sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(2));
  EXPECT_TRUE(r.demarre);
  EXPECT_EQ(r.codeSortie, std::nullopt);
  EXPECT_TRUE(r.reussi()) << "still running counts as opened";
  r = lancerProgramme({"true"}, Attente::aucune());
  EXPECT_TRUE(r.demarre);
  // Without waiting, the exit code stays empty even for a program that ends at once.
  EXPECT_EQ(r.codeSortie, std::nullopt);
}

TEST(Programmes, AucunDescripteurHerite) {
  // A descriptor of the host (a store file, a socket) never reaches the program.
  int fd = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC on purpose
  // Numbers 0 to 2 exist in the started program anyway, so only a higher one can prove anything.
  ASSERT_GE(fd, 3);
  auto r = lancerProgramme({"test", "-e", "/proc/self/fd/" + std::to_string(fd)}, Attente::jusqua());
  ::close(fd);
  // /proc/self is the started program's own entry, so 1 means that it ran and did not find the
  // descriptor.
  EXPECT_EQ(r.codeSortie, 1);
}

TEST(Plateforme, MontrerUnFichier) {
  BacASable b;
  b.plateforme.montrerDansDossier(b.home / "Downloads" / "lot à envoyer.json");
  ASSERT_EQ(b.montres.size(), 1u);
  // Each UTF-8 byte outside the plain set is escaped: the space gives %20 and "à", bytes C3 A0,
  // gives %C3%A0, while slashes stay.
  EXPECT_EQ(b.montres[0], "file://" + (b.home / "Downloads").string() + "/lot%20%C3%A0%20envoyer.json");
  b.gestionnaireFichiers = false;
  b.plateforme.montrerDansDossier(b.home / "Downloads" / "x.json");
  // A single launch shows that the first call, accepted by the file manager, started no program.
  // The fallback opens the parent folder, without selecting the file.
  ASSERT_EQ(b.lancements.size(), 1u);
  EXPECT_EQ(b.lancements[0], (std::vector<std::string>{"xdg-open", (b.home / "Downloads").string()}));
}

// Valid UTF-8 passes unchanged; bytes that do not form a valid character become U+FFFD, written EF
// BF BD.
TEST(Plateforme, CheminEnTexte) {
  EXPECT_EQ(cheminEnTexte("/home/awa/Téléchargements/é.csv"), "/home/awa/Téléchargements/é.csv");
  // The literal is split because "b" is a hexadecimal digit and would otherwise join the escape.
  EXPECT_EQ(cheminEnTexte(std::string("/tmp/a\xff" "b")), "/tmp/a\xEF\xBF\xBD" "b");
  EXPECT_EQ(cheminEnTexte(std::string("/tmp/\xC3")), "/tmp/\xEF\xBF\xBD");
  // C0 AF is a two-byte spelling of "/"; it gives one replacement per byte, so no extra separator
  // appears.
  EXPECT_EQ(cheminEnTexte(std::string("/tmp/\xC0\xAF")), "/tmp/\xEF\xBF\xBD\xEF\xBF\xBD") << "overlong form";
  EXPECT_EQ(cheminEnTexte(std::string("/tmp/\xED\xA0\x80")), "/tmp/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD") << "surrogate";
}
