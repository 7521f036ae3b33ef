// The legal papers screen through the real interface and the real host: a
// document added with a scan and an end date, edited, its file replaced and
// opened, then removed, the vault folder checked at each step; a legal fiche
// with its source block and the professionals' dialog.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdir } from 'node:fs/promises';
import path from 'node:path';
import { demarrer, ouvrirModule, connecter, AWA, HORLOGE_ESSAI } from './outils.js';

// Files of the vault folder, wherever the host keeps the data folder.
async function fichiersCoffre(racine) {
  const trouves = [];
  async function parcourir(d) {
    for (const e of await readdir(d, { withFileTypes: true }).catch(() => [])) {
      const p = path.join(d, e.name);
      if (e.isDirectory()) await parcourir(p);
      else if (path.basename(d) === 'coffre-fort') trouves.push(e.name);
    }
  }
  await parcourir(racine);
  return trouves.sort();
}

describe('juridique', () => {
  let k;
  before(async () => {
    k = await demarrer({ hote: true, horloge: HORLOGE_ESSAI, cles: { 'kobel-durim-utilisateurs-v1': [AWA] } });
    await connecter(k.page, 'awa', '2222');
  });
  after(async () => k?.fermer());

  test('ranger, modifier, remplacer, ouvrir et retirer un document', async () => {
    const { page } = k;
    await ouvrirModule(page, 'juridique');
    await page.getByText('Le coffre-fort est vide.').waitFor();
    await page.getByRole('button', { name: 'Ajouter un document' }).click();
    const boite = page.getByRole('dialog', { name: 'Ajouter un document' });
    await boite.getByLabel('Type').selectOption('bail');
    await page.waitForFunction(() => document.querySelector('[data-testid="dialogue-coffre"] [name=titre]')?.value === 'Bail du local');
    await boite.getByLabel('Numéro').fill('B-2026-17');
    await boite.getByLabel('Fin de validité (si le document expire)').fill('2026-06-27');
    await page.getByTestId('fichier-coffre').setInputFiles({ name: 'bail.PDF', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4 bail') });
    await boite.getByText('bail.PDF').waitFor();
    await boite.getByRole('button', { name: 'Enregistrer' }).dblclick();
    await page.getByText('✓ Document rangé dans le coffre-fort').waitFor();
    const liste = page.getByTestId('coffre-liste');
    await liste.getByText('Expire dans 10 jour(s)').waitFor();
    const premiers = await fichiersCoffre(k.dossiers.racine);
    assert.equal(premiers.length, 1);
    assert.match(premiers[0], /^DOC-[0-9a-f]{24}-\d+\.pdf$/);
    const docs = JSON.parse(await k.lireCle('kobel-durim-coffre-v1'));
    assert.equal(docs.length, 1, 'un double clic range une seule fois');

    // Editing keeps the file; a new one replaces it.
    await liste.getByRole('button', { name: 'Modifier' }).click();
    const edition = page.getByRole('dialog', { name: 'Bail du local' });
    await edition.getByText('Un fichier est déjà joint.').waitFor();
    await page.getByTestId('fichier-coffre').setInputFiles({ name: 'bail-signe.png', mimeType: 'image/png', buffer: Buffer.from('png') });
    await edition.getByRole('button', { name: 'Enregistrer' }).click();
    await page.getByText('✓ Document rangé dans le coffre-fort').waitFor();
    await edition.waitFor({ state: 'detached' });
    const apres = await fichiersCoffre(k.dossiers.racine);
    assert.equal(apres.length, 1);
    assert.match(apres[0], /\.png$/);

    await liste.getByRole('button', { name: 'Ouvrir' }).click();
    let ouvertures = [];
    for (let i = 0; i < 50 && ouvertures.length === 0; i++) {
      await page.waitForTimeout(100);
      ouvertures = await k.ouvertures();
    }
    assert.match(ouvertures[0].at(-1), new RegExp(`${apres[0].replace('.', '\\.')}$`));

    await liste.getByRole('button', { name: 'Retirer' }).click();
    await page.getByRole('alertdialog', { name: 'Retirer « Bail du local » du coffre-fort ?' }).getByRole('button', { name: 'OK' }).click();
    await page.getByText('Le coffre-fort est vide.').waitFor();
    assert.deepEqual(await fichiersCoffre(k.dossiers.racine), []);
  });

  test('une fiche pratique, sa source et les professionnels', async () => {
    const { page } = k;
    await ouvrirModule(page, 'juridique');
    await page.getByRole('tab', { name: 'Fiches pratiques' }).click();
    await page.getByTestId('carte-bail').click();
    await page.getByRole('heading', { name: 'Le bail commercial' }).waitFor();
    await page.getByTestId('bloc-source').getByText('Relecture : En attente de relecture par un professionnel', { exact: false }).waitFor();
    await page.getByRole('button', { name: 'Parler à un professionnel' }).click();
    const conseil = page.getByRole('dialog', { name: 'Parler à un professionnel' });
    await conseil.getByText('Centre des impôts').waitFor();
    await conseil.getByRole('button', { name: 'Fermer' }).click();
    await conseil.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Toutes les fiches' }).click();
    await page.getByTestId('carte-entreprenant').waitFor();
  });
});
