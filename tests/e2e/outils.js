// Browser test harness: a temporary user (HOME, XDG folders, data folder), the
// development server on a free port, and Debian's Chromium driven by
// playwright-core.
//
//   const k = await demarrer({ hote: true, avant: { 'kobel-durim-pays-v1': 'NE' } });
//   await k.page.getByRole('button', { name: 'Enregistrer' }).click();
//   ...
//   await k.fermer();
//
// Options of demarrer():
//   donnees  an existing data folder to start on (to restart on the same store);
//            default: a new empty one
//   env      extra environment variables for the server
//   hote     true: host commands write real files (under the temporary HOME)
//   cles     same as a key map in `avant`
//   horloge  an ISO instant (HORLOGE_ESSAI, say): the program's clock starts
//            there and advances with real time, so that numbers such as
//            REC-2026-000002 and "this month" do not depend on today's date;
//            default: the machine's clock
//   avant    store keys to write before the start: { key: value } (a value
//            that is not a text is written as its JSON), or an async function
//            ({ dossiers, ecrireCle }) => ... that may also prepare files
//
// Programs the server would open (xdg-open) are replaced by a stub that only
// notes its arguments: `await k.ouvertures()` lists them, one array per call.
// KOBEL_OUVERTURE_CODE in `env` sets the stub's exit code.
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { once } from 'node:events';
import { chmod, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

const racineProjet = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const DOSSIER_BUILD = path.resolve(process.env.KOBEL_BUILD || path.join(racineProjet, 'build'));
export const SERVEUR = path.join(DOSSIER_BUILD, 'kobel-durim-dev');
export const CHROMIUM = process.env.KOBEL_CHROMIUM || '/usr/bin/chromium';

// The instant browser tests give the program's clock: a Wednesday afternoon in
// Niamey (15:00), far from a day's, a week's, a month's or a year's change.
export const HORLOGE_ESSAI = '2026-06-17T14:00:00.000Z';

// Makes the temporary folders of one test user.
export async function creerDossiers({ donnees } = {}) {
  const racine = await mkdtemp(path.join(tmpdir(), 'kobel-e2e-'));
  const home = path.join(racine, 'home');
  const d = {
    racine,
    home,
    donnees: donnees ? path.resolve(donnees) : path.join(racine, 'donnees'),
    config: path.join(home, '.config'),
    dataHome: path.join(home, '.local', 'share'),
    cache: path.join(home, '.cache'),
    documents: path.join(home, 'Documents'),
    telechargements: path.join(home, 'Téléchargements'),
    tmp: path.join(racine, 'tmp'),
    bin: path.join(racine, 'bin'),
    ouvertures: path.join(racine, 'ouvertures.log'),
  };
  for (const dossier of [d.donnees, d.config, d.dataHome, d.cache, d.documents, d.telechargements, d.tmp, d.bin]) {
    await mkdir(dossier, { recursive: true, mode: 0o700 });
  }
  // A French desktop names the downloads folder "Téléchargements".
  await writeFile(
    path.join(d.config, 'user-dirs.dirs'),
    'XDG_DOCUMENTS_DIR="$HOME/Documents"\nXDG_DOWNLOAD_DIR="$HOME/Téléchargements"\n',
  );
  // The default-program opener, replaced by a stub that notes its arguments.
  const stub = path.join(d.bin, 'xdg-open');
  await writeFile(
    stub,
    `#!/bin/sh\n(IFS="$(printf '\\t')"; printf '%s\\n' "$*") >> '${d.ouvertures}'\nexit "\${KOBEL_OUVERTURE_CODE:-0}"\n`,
  );
  await chmod(stub, 0o755);
  return d;
}

// The environment of the server: only the temporary user's folders.
export function environnement(dossiers, env = {}) {
  return {
    PATH: `${dossiers.bin}:${process.env.PATH || '/usr/bin:/bin'}`,
    LANG: 'C.UTF-8',
    TZ: 'Africa/Niamey',
    HOME: dossiers.home,
    XDG_CONFIG_HOME: dossiers.config,
    XDG_DATA_HOME: dossiers.dataHome,
    XDG_CACHE_HOME: dossiers.cache,
    TMPDIR: dossiers.tmp,
    // No session bus: showing a file selected falls back to opening its folder.
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(dossiers.racine, 'pas-de-bus')}`,
    ...env,
  };
}

function executer(args, env) {
  return new Promise((resolve, reject) => {
    const p = spawn(SERVEUR, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let sortie = '';
    let erreurs = '';
    p.stdout.on('data', (b) => (sortie += b));
    p.stderr.on('data', (b) => (erreurs += b));
    p.on('error', reject);
    p.on('close', (code) => resolve({ code, sortie, erreurs }));
  });
}

// Writes one store key before the server starts: while a server runs, its data
// folder is locked and the tool is refused.
export async function ecrireCle(dossiers, cle, valeur, env = {}) {
  const texte = typeof valeur === 'string' ? valeur : JSON.stringify(valeur);
  const fichier = path.join(dossiers.racine, `cle-${process.pid}-${Date.now()}-${Math.random().toString(16).slice(2)}`);
  await writeFile(fichier, texte);
  const r = await executer(['--donnees', dossiers.donnees, '--ecrire-cle-fichier', cle, fichier], environnement(dossiers, env));
  await rm(fichier, { force: true });
  if (r.code !== 0) throw new Error(`écriture de ${cle} refusée : ${r.erreurs}`);
}

// Reads one store key when no server runs on the folder; null when it is absent.
export async function lireCle(dossiers, cle, env = {}) {
  const r = await executer(['--donnees', dossiers.donnees, '--lire-cle', cle], environnement(dossiers, env));
  return r.code === 0 ? r.sortie : null;
}

// Starts kobel-durim-dev on a free port; resolves once it prints its address.
export async function lancerServeur(dossiers, { hote = false, env = {}, args = [] } = {}) {
  const argv = ['--port', '0', '--donnees', dossiers.donnees, '--lecture-cles', ...(hote ? ['--hote'] : []), ...args];
  const processus = spawn(SERVEUR, argv, { env: environnement(dossiers, env), stdio: ['ignore', 'pipe', 'pipe'] });
  let erreurs = '';
  processus.stderr.on('data', (b) => (erreurs += b));
  const adresse = await new Promise((resolve, reject) => {
    let sortie = '';
    const delai = setTimeout(() => reject(new Error(`le serveur ne répond pas : ${erreurs}`)), 15000);
    processus.stdout.on('data', (b) => {
      sortie += b;
      const fin = sortie.indexOf('\n');
      if (fin >= 0) {
        clearTimeout(delai);
        resolve(sortie.slice(0, fin));
      }
    });
    processus.on('exit', (code) => {
      clearTimeout(delai);
      reject(new Error(`le serveur s'est arrêté (code ${code}) : ${erreurs}`));
    });
  });
  const fin = once(processus, 'exit');
  let jeton;
  return {
    processus,
    adresse,
    // Reads one store key through the running server; null when it is absent.
    lireCle: async (cle) => {
      jeton ??= (await (await fetch(adresse)).text()).match(/<meta name="kobel-jeton" content="([0-9a-f]+)">/)[1];
      const r = await fetch(new URL('/cle', adresse), { method: 'POST', headers: { 'X-Kobel-Jeton': jeton }, body: cle });
      if (r.status === 404) return null;
      if (!r.ok) throw new Error(`lecture de ${cle} : ${r.status} ${await r.text()}`);
      return r.text();
    },
    port: Number(new URL(adresse).port),
    erreurs: () => erreurs,
    // Resolves when the page has reported its first render.
    interfaceAffichee: async (delaiMs = 30000) => {
      const limite = Date.now() + delaiMs;
      while (!erreurs.includes('Interface affichée')) {
        if (Date.now() > limite) throw new Error(`interface jamais affichée : ${erreurs}`);
        await new Promise((r) => setTimeout(r, 50));
      }
    },
    // SIGTERM (or the signal given), then the exit code.
    arreter: async (signal = 'SIGTERM') => {
      if (processus.exitCode === null && processus.signalCode === null) processus.kill(signal);
      const force = setTimeout(() => processus.kill('SIGKILL'), 5000);
      const [code] = await fin;
      clearTimeout(force);
      return code;
    },
  };
}

export async function lancerNavigateur() {
  const args = [
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ];
  // Chromium's own sandbox cannot start as root (test containers).
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args });
}

export async function demarrer({ donnees, env = {}, hote = false, avant, cles, horloge } = {}) {
  avant = avant ?? cles; // `cles`: the same as a key map in `avant`
  const dossiers = await creerDossiers({ donnees });
  const ecrire = (cle, valeur) => ecrireCle(dossiers, cle, valeur, env);
  if (typeof avant === 'function') {
    await avant({ dossiers, ecrireCle: ecrire });
  } else if (avant) {
    for (const [cle, valeur] of Object.entries(avant)) await ecrire(cle, valeur);
  }
  const serveur = await lancerServeur(dossiers, { hote, env, args: horloge ? ['--horloge', horloge] : [] });
  let navigateur;
  try {
    navigateur = await lancerNavigateur();
    const contexte = await navigateur.newContext({
      viewport: { width: 1440, height: 900 },
      locale: 'fr-FR',
      timezoneId: 'Africa/Niamey',
      acceptDownloads: true,
    });
    const page = await contexte.newPage();
    const erreursPage = [];
    page.on('pageerror', (e) => erreursPage.push(e));
    await page.goto(serveur.adresse);
    let ferme = false;
    return {
      page,
      contexte,
      navigateur,
      adresse: serveur.adresse,
      port: serveur.port,
      dossiers,
      serveur,
      erreursPage,
      interfaceAffichee: serveur.interfaceAffichee,
      ecrireCle: ecrire,
      lireCle: (cle) => (ferme ? lireCle(dossiers, cle, env) : serveur.lireCle(cle)),
      ouvertures: async () => {
        const texte = await readFile(dossiers.ouvertures, 'utf8').catch(() => '');
        return texte.split('\n').filter(Boolean).map((l) => l.split('\t'));
      },
      // Closes the browser, stops the server; the temporary folders are
      // removed unless KOBEL_GARDER is set (or `donnees` was given: that
      // folder is the caller's).
      fermer: async () => {
        if (ferme) return;
        ferme = true;
        await navigateur.close().catch(() => {});
        const code = await serveur.arreter();
        if (!process.env.KOBEL_GARDER) {
          await rm(dossiers.racine, { recursive: true, force: true });
        }
        return code;
      },
    };
  } catch (e) {
    if (navigateur) await navigateur.close().catch(() => {});
    await serveur.arreter();
    await rm(dossiers.racine, { recursive: true, force: true });
    throw e;
  }
}

// The interface's own message box: waits for it and gives its text; `fermer`
// (default) presses "OK" and waits until it is gone.
export async function lireMessage(page, { fermer = true } = {}) {
  const boite = page.getByRole('alertdialog');
  await boite.waitFor();
  const element = await boite.elementHandle();  // this box, not the next one
  const texte = await boite.locator('.texte-boite').textContent();
  if (fermer) {
    await boite.getByRole('button', { name: 'OK' }).click();
    await element.waitForElementState('hidden');
  }
  return texte;
}

// Opens a module from the side bar and waits until it is shown.
export async function ouvrirModule(page, id) {
  await page.locator(`[data-module="${id}"]`).click();
  await page.locator(`[data-module-ouvert="${id}"]`).waitFor();
}

// A stored user for the fixtures, with the PIN's salt and digest when a PIN is given.
export const SEL_PIN = '00112233445566778899aabbccddeeff';
export const empreintePin = (pin, sel = SEL_PIN) =>
  createHash('sha256').update(`KOBEL-DURIM-PIN|${sel}|${pin}`, 'utf8').digest('hex');
export const personne = (id, prenom, nom, role, pin) => ({
  id,
  nom,
  prenom,
  identifiant: id,
  fonction: '',
  structure: '',
  role,
  statut: 'Actif',
  createdAt: '2026-03-01T08:00:00.000Z',
  ...(pin ? { pinSel: SEL_PIN, pinEmpreinte: empreintePin(pin) } : {}),
});

// Sends an event straight to the server, as a page could forge it past the
// interface (with the page's token): the answer { effets, ... } as JSON.
export async function evenementForge(page, evenement) {
  return page.evaluate(async (e) => {
    const jeton = document.querySelector('meta[name="kobel-jeton"]').content;
    const r = await fetch('/evenement', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Kobel-Jeton': jeton },
      body: JSON.stringify({ seq: 1_000_000, ...e }),
    });
    return r.json();
  }, evenement);
}

// Signs a stored user in from the sign-in screen: picks the user, types the PIN, "Entrer".
// attendre: also waits for the PIN field's focus first and for the signed-in user after.
export async function connecter(page, id, pin, { attendre = false } = {}) {
  await page.getByTestId(`connexion-${id}`).click();
  if (attendre) await page.waitForFunction(() => document.activeElement?.dataset.testid === 'pin');
  await page.getByTestId('pin').fill(pin);
  await page.getByRole('button', { name: 'Entrer', exact: true }).click();
  if (attendre) await page.getByTestId('utilisateur-courant').waitFor();
}

// The two stored users most fixtures share: the owner Awa (PIN 2222) and the seller Moussa (PIN 1111).
export const AWA = personne('awa', 'Awa', 'Sow', 'Propriétaire', '2222');
export const MOUSSA = personne('moussa', 'Moussa', 'Diallo', 'Vendeur', '1111');
