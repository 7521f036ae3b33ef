// Backups through the settings screen: a backup with and without a password
// written by the host, then restored into another installation (password form,
// confirmation panel, reload) where the data come back.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';

import { demarrer } from './outils.js';

const DONNEES = {
  'kobel-durim-structure': { nom: 'Boutique Aïcha' },
  'kobel-durim-clients-v1': [
    { id: 'c1', nom: 'Awa Maïga', note: 'dit « merci » 😀' },
    { id: 'c2', nom: 'Ali "Le Grand"' },
  ],
};
const MOT_DE_PASSE = 'mot de passe sûr';

const ouvertes = [];
after(async () => {
  for (const app of ouvertes) await app.fermer();
});

async function ouvrirParametres(options) {
  const app = await demarrer({ hote: true, ...options });
  ouvertes.push(app);
  await app.page.locator('[data-module="parametres"]').click();
  await app.page.getByRole('heading', { name: '💾 Données et sauvegardes' }).waitFor();
  return app;
}

const dossierSauvegardes = (app) => path.join(app.dossiers.documents, 'KOBEL Sauvegardes', 'KOBEL DURIM');
const statut = (page) => page.getByTestId('section-protection').getByRole('status');

// Makes a backup from the section; the written file's text, read at once (two
// backups in the same second share a name).
async function sauvegarder(app, motDePasse = '') {
  const { page } = app;
  await page.getByTestId('mdp-sauvegarde').fill(motDePasse);
  const libelle = motDePasse ? '🔒 Sauvegarder avec mot de passe' : '💾 Sauvegarder maintenant';
  await page.getByRole('button', { name: libelle }).click();
  await page.getByText(/^Sauvegarde terminée : /).waitFor();
  const texte = await statut(page).textContent();
  const chemin = texte.match(/« (.*) »\.$/)[1];
  assert.equal(path.dirname(chemin), dossierSauvegardes(app));
  assert.match(path.basename(chemin), /^sauvegarde-\d{4}-\d{2}-\d{2}-\d{6}\.json$/);
  return { texte, contenu: await readFile(chemin, 'utf8') };
}

// The name of the first file of the folder that matches, once it is there.
async function attendreFichier(dossier, motif, delaiMs = 15000) {
  const limite = Date.now() + delaiMs;
  for (;;) {
    const noms = await readdir(dossier).catch(() => []);
    const nom = noms.find((n) => motif.test(n));
    if (nom) return nom;
    if (Date.now() > limite) throw new Error(`aucun fichier ${motif} dans ${dossier} : ${noms.join(', ')}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

let claire;
let protegee;

test('sauvegarde sans puis avec mot de passe, écrite par l’hôte', async () => {
  const app = await ouvrirParametres({ cles: DONNEES });
  const { page } = app;
  // The automatic backup of the start, written in the background.
  const auto = await attendreFichier(dossierSauvegardes(app), /^sauvegarde-auto-\d{4}-\d{2}-\d{2}\.json$/);
  assert.ok(JSON.parse(await readFile(path.join(dossierSauvegardes(app), auto), 'utf8')).enregistrements === 2);

  const r = await sauvegarder(app);
  // The closing paragraph names the folder the host reported.
  await page.getByTestId('dossier-sauvegardes').filter({ hasText: dossierSauvegardes(app) }).waitFor();
  assert.match(r.texte, /^Sauvegarde terminée : 2 enregistrement\(s\) dans « /);
  claire = r.contenu;
  assert.ok(claire.startsWith('{"format":"felora-sauvegarde","versionFormat":1,'));
  assert.ok(claire.includes('Awa Maïga'));
  assert.notEqual(await page.getByTestId('derniere-sauvegarde').textContent(), 'Aucune sauvegarde');

  // Seven characters are refused before anything is written; the button says why.
  await page.getByTestId('mdp-sauvegarde').fill('1234567');
  await page.getByRole('button', { name: '🔒 Sauvegarder avec mot de passe' }).click();
  await page.getByText('Le mot de passe doit contenir au moins 8 caractères.').waitFor();

  protegee = (await sauvegarder(app, MOT_DE_PASSE)).contenu;
  assert.ok(!protegee.includes('Awa'));
  assert.ok(protegee.includes('"donneesChiffrees":"'));
  // The password does not stay in the field.
  assert.equal(await page.getByTestId('mdp-sauvegarde').inputValue(), '');
  assert.deepEqual(app.erreursPage, []);
});

test('restauration d’une sauvegarde protégée : mot de passe, panneau, rechargement', async () => {
  assert.ok(protegee, 'la sauvegarde protégée du test précédent');
  const app = await ouvrirParametres({ cles: { 'kobel-durim-structure': { nom: 'Ancienne boutique' } } });
  const { page } = app;
  const fichier = path.join(app.dossiers.racine, 'protegee.json');
  await writeFile(fichier, protegee);

  await page.getByTestId('fichier-restauration').setInputFiles(fichier);
  await page.getByText('Cette sauvegarde est protégée par un mot de passe.').waitFor();
  const champ = page.getByTestId('mdp-lecture');
  await champ.waitFor();
  assert.ok(await champ.evaluate((el) => el === document.activeElement));
  await champ.fill('mauvais mot de passe');
  await page.getByRole('button', { name: 'Ouvrir la sauvegarde' }).click();
  await page.getByText('Mot de passe incorrect, ou sauvegarde endommagée.').waitFor();
  assert.equal(await page.getByTestId('panneau-restauration').count(), 0);

  await champ.fill(MOT_DE_PASSE);
  await page.getByRole('button', { name: 'Ouvrir la sauvegarde' }).click();
  const panneau = page.getByRole('region', { name: 'Restaurer cette sauvegarde ?' });
  await panneau.waitFor();
  const texte = await panneau.textContent();
  assert.match(texte, /Logiciel : ZAMBU KOLI \(version \d+\.\d+\.\d+\)/);
  assert.match(texte, /Contenu : 2 enregistrement\(s\) dans 2 registre\(s\)/);
  assert.match(texte, /Contrôle d'intégrité : ✓ fichier complet et non modifié/);
  assert.match(texte, /Toutes les données actuelles \(0 enregistrement\(s\)\) seront remplacées/);

  await page.getByRole('button', { name: 'Remplacer mes données par cette sauvegarde' }).click();
  await page.getByText('Restauration terminée. Le logiciel redémarre avec les données de la sauvegarde…').waitFor();
  // The page reloads by itself and the restored company shows.
  await page.waitForEvent('load', { timeout: 10000 });
  await page.getByTestId('nom-entreprise').filter({ hasText: 'Boutique Aïcha' }).waitFor();
  // The safety copy of what was there first.
  const fichiers = await readdir(dossierSauvegardes(app));
  const copie = fichiers.find((n) => n.startsWith('avant-restauration-'));
  assert.ok(copie, fichiers.join(', '));
  assert.ok((await readFile(path.join(dossierSauvegardes(app), copie), 'utf8')).includes('Ancienne boutique'));
  assert.equal(JSON.parse(await app.lireCle('kobel-durim-clients-v1'))[1].nom, 'Ali "Le Grand"');
});

test('restauration d’une sauvegarde claire ; un fichier modifié ne restaure rien', async () => {
  assert.ok(claire, 'la sauvegarde claire du premier test');
  const app = await ouvrirParametres({ cles: { 'kobel-durim-structure': { nom: 'Ancienne boutique' } } });
  const { page } = app;
  const modifie = path.join(app.dossiers.racine, 'modifiee.json');
  await writeFile(modifie, claire.replace('Awa Maïga', 'Awa Maiga'));
  await page.getByTestId('fichier-restauration').setInputFiles(modifie);
  await page
    .getByText("Sauvegarde endommagée ou modifiée : le contrôle d'intégrité a échoué. Rien n'a été restauré.")
    .waitFor();
  assert.equal(await page.getByTestId('panneau-restauration').count(), 0);

  const bonne = path.join(app.dossiers.racine, 'claire.json');
  await writeFile(bonne, claire);
  await page.getByTestId('fichier-restauration').setInputFiles(bonne);
  await page.getByTestId('panneau-restauration').waitFor();
  // Cancel closes the panel; choosing the same file again reads it again.
  await page.getByRole('button', { name: 'Annuler' }).click();
  await page.getByTestId('panneau-restauration').waitFor({ state: 'detached' });
  await page.getByTestId('fichier-restauration').setInputFiles(bonne);
  await page.getByRole('button', { name: 'Remplacer mes données par cette sauvegarde' }).click();
  await page.waitForEvent('load', { timeout: 10000 });
  await page.getByTestId('nom-entreprise').filter({ hasText: 'Boutique Aïcha' }).waitFor();
  assert.deepEqual(app.erreursPage, []);
});

test('« Dernière sauvegarde » : l’alerte se voit sur toute la carte après plus de 7 jours entiers', async () => {
  const il = (ms) => new Date(Date.now() - ms).toISOString();
  const JOUR = 86400000;
  const cas = [
    { depuis: 7 * JOUR + 23 * 3600000, alerte: false },
    { depuis: 8 * JOUR + 60000, alerte: true },
    { depuis: null, alerte: true },  // no backup yet
  ];
  for (const { depuis, alerte } of cas) {
    const cles = { 'kobel-durim-sauvegarde-auto-active': 'non' };
    if (depuis !== null) cles['kobel-durim-sauvegarde-derniere'] = il(depuis);
    const app = await ouvrirParametres({ cles });
    const valeur = app.page.getByTestId('derniere-sauvegarde');
    const carte = valeur.locator('..');
    const [couleur, fond] = await Promise.all([
      valeur.evaluate((e) => getComputedStyle(e).color),
      carte.evaluate((e) => getComputedStyle(e).backgroundColor),
    ]);
    const message = `${depuis} ms : ${couleur} sur ${fond}`;
    if (alerte) {
      assert.equal(couleur, 'rgb(168, 91, 19)', message);  // #a85b13
      assert.notEqual(fond, 'rgb(255, 255, 255)', message);
    } else {
      assert.notEqual(couleur, 'rgb(168, 91, 19)', message);
      assert.equal(fond, 'rgb(255, 255, 255)', message);
    }
    if (depuis === null) assert.equal(await valeur.textContent(), 'Aucune sauvegarde');
    await app.fermer();
  }
});

test('le clavier garde sa place : après une sauvegarde, après « Annuler » ou Échap sur le panneau', async () => {
  assert.ok(claire, 'la sauvegarde claire du premier test');
  const app = await ouvrirParametres({ cles: DONNEES });
  const { page } = app;
  const actif = () => page.evaluate(() => document.activeElement?.dataset.testid ?? document.activeElement?.tagName);
  const attendreActif = (id) => page.waitForFunction((id) => document.activeElement?.dataset.testid === id, id);

  // Enter in the password field: the buttons are disabled while it works.
  await page.getByTestId('mdp-sauvegarde').fill(MOT_DE_PASSE);
  await page.getByTestId('mdp-sauvegarde').press('Enter');
  await page.getByText(/^Sauvegarde terminée : /).waitFor();
  await attendreActif('bouton-sauvegarder').catch(async () => assert.fail(`focus sur ${await actif()}`));

  const fichier = path.join(app.dossiers.racine, 'claire.json');
  await writeFile(fichier, claire);
  for (const fermer of ['Annuler', 'Escape']) {
    await page.getByTestId('fichier-restauration').setInputFiles(fichier);
    await attendreActif('annuler-restauration');
    await page.keyboard.press(fermer === 'Annuler' ? 'Enter' : 'Escape');
    await page.getByTestId('panneau-restauration').waitFor({ state: 'detached' });
    await attendreActif('fichier-restauration').catch(async () => assert.fail(`${fermer} : focus sur ${await actif()}`));
  }
  assert.deepEqual(app.erreursPage, []);
});
