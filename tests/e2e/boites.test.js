// The interface's own message box, confirmation dialog and text prompt, in
// place of the browser's alert(), confirm() and prompt().
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { demarrer, lireMessage, ouvrirModule } from './outils.js';

const CAPTURES = process.env.KOBEL_CAPTURES;  // a folder: screenshots of the boxes go there

// From then on, `ajouter(action, effet...)` adds the effects to the reply of
// the next event with that action, as C++ would send them.
async function injecteur(page) {
  const attentes = [];
  await page.route('**/evenement', async (route) => {
    const action = JSON.parse(route.request().postData()).action;
    const i = attentes.findIndex((a) => a.action === action);
    if (i < 0) return route.continue();
    const [{ effets }] = attentes.splice(i, 1);
    const reponse = await route.fetch();
    const corps = await reponse.json();
    corps.effets = [...(corps.effets || []), ...effets];
    await route.fulfill({ response: reponse, json: corps });
  });
  return (action, ...effets) => attentes.push({ action, effets });
}

// The actions the page sends from now on.
function suivreEvenements(page) {
  const actions = [];
  page.on('request', (r) => {
    if (r.url().endsWith('/evenement')) actions.push(JSON.parse(r.postData()));
  });
  return actions;
}

const focusDans = (page, testid) =>
  page.evaluate((t) => Boolean(document.activeElement?.closest(`[data-testid="${t}"]`)), testid);
// The text of the focused element, without its symbol ("🏷️").
const focusSur = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    const t = el ? (el.getAttribute('aria-label') || el.textContent || el.name || el.tagName) : '';
    return t.replace(/^[^\p{L}\p{N}]+/u, '').trim();
  });

describe('les boîtes de l\'interface', () => {
  let k;
  let ajouterEffet;
  const natives = [];
  before(async () => {
    k = await demarrer();
    ajouterEffet = await injecteur(k.page);
    k.page.on('dialog', async (d) => {
      natives.push(d.message());
      await d.dismiss();
    });
    await k.interfaceAffichee();
  });
  after(async () => {
    assert.deepEqual(natives, [], 'aucune boîte du navigateur');
    await k?.fermer();
  });

  test('message : texte, OK au clavier, Tab reste dedans, le focus revient au bouton', async () => {
    const { page } = k;
    await ouvrirModule(page, 'catalogue');
    const imprimer = page.getByRole('button', { name: 'Imprimer les étiquettes' });
    await imprimer.click();
    const boite = page.getByRole('alertdialog', { name: "Indiquez le nombre d'étiquettes à imprimer pour au moins un article." });
    await boite.waitFor();
    if (CAPTURES) await page.screenshot({ path: `${CAPTURES}/boite-message.png` });
    assert.equal(await focusSur(page), 'OK');
    for (const touche of ['Tab', 'Tab', 'Shift+Tab']) {
      await page.keyboard.press(touche);
      assert.ok(await focusDans(page, 'boite-message'), `${touche} reste dans la boîte`);
    }
    // The page behind takes no click meanwhile.
    assert.equal(await page.locator('#root').getAttribute('inert'), '');
    await page.keyboard.press('Enter');
    await boite.waitFor({ state: 'detached' });
    assert.equal(await focusSur(page), 'Imprimer les étiquettes');
    assert.equal(await page.locator('#root').getAttribute('inert'), null);
    // Escape closes it as well, and is not taken as Escape on the screen.
    await imprimer.click();
    await boite.waitFor();
    const actions = suivreEvenements(page);
    await page.keyboard.press('Escape');
    await boite.waitFor({ state: 'detached' });
    assert.deepEqual(actions.map((a) => a.action), []);
  });

  test('confirmation : Entrée envoie la réponse, Échap et « Annuler » n\'envoient rien', async () => {
    const { page } = k;
    await ouvrirModule(page, 'catalogue');
    await page.getByRole('button', { name: 'Nouvel article' }).click();
    const article = page.getByRole('dialog');
    await article.waitFor();
    const confirmer = {
      type: 'confirmer',
      message: 'Quitter le catalogue pour les utilisateurs ?',
      action: 'coquille.ouvrir',
      cible: 'utilisateurs',
      libelles: { ok: 'OK', annuler: 'Annuler' },
    };
    const boite = page.getByRole('alertdialog', { name: confirmer.message });

    // Escape cancels the box only: the article dialog behind stays open and
    // its field gets the focus back.
    ajouterEffet('catalogue.brouillon', confirmer);
    await article.getByLabel("Nom de l'article").fill('Riz');
    await boite.waitFor();
    if (CAPTURES) await page.screenshot({ path: `${CAPTURES}/boite-confirmation.png` });
    assert.equal(await focusSur(page), 'OK');
    let actions = suivreEvenements(page);
    await page.keyboard.press('Escape');
    await boite.waitFor({ state: 'detached' });
    assert.ok(await article.isVisible());
    assert.equal(await page.evaluate(() => document.activeElement.name), 'nom');
    assert.deepEqual(actions.map((a) => a.action), []);

    // "Annuler" by Tab then Enter: nothing sent either.
    ajouterEffet('catalogue.brouillon', confirmer);
    await article.getByLabel("Nom de l'article").fill('Riz parfumé');
    await boite.waitFor();
    actions = suivreEvenements(page);
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focusSur(page), 'Annuler');
    await page.keyboard.press('Enter');
    await boite.waitFor({ state: 'detached' });
    assert.deepEqual(actions.map((a) => a.action), []);

    // Enter accepts: the answer goes back as its event.
    ajouterEffet('catalogue.brouillon', confirmer);
    await article.getByLabel("Nom de l'article").fill('Riz local');
    await boite.waitFor();
    await page.keyboard.press('Enter');
    await page.locator('[data-module-ouvert="utilisateurs"]').waitFor();
    // Back in the catalogue, its dialog is still open: Escape closes it.
    await ouvrirModule(page, 'catalogue');
    await article.waitFor();
    await page.keyboard.press('Escape');
    await article.waitFor({ state: 'detached' });
  });

  test('question : le texte proposé, la réponse envoyée avec Entrée, rien avec Échap', async () => {
    const { page } = k;
    await ouvrirModule(page, 'catalogue');
    const demander = {
      type: 'demander',
      message: 'Chercher quel article ?',
      defaut: 'riz',
      action: 'catalogue.chercher',
      libelles: { ok: 'Valider', annuler: 'Fermer' },
    };
    const boite = page.getByRole('dialog', { name: demander.message });
    const champ = boite.getByRole('textbox', { name: demander.message });
    const recherche = page.getByRole('searchbox', { name: 'Chercher : nom, référence, code-barres' });

    ajouterEffet('catalogue.archives', demander);
    await page.getByLabel('Voir les articles archivés').check();
    await boite.waitFor();
    // The button texts are those the effect carries.
    assert.deepEqual(await boite.getByRole('button').allTextContents(), ['Fermer', 'Valider']);
    assert.equal(await champ.inputValue(), 'riz');
    assert.equal(await page.evaluate(() => document.activeElement.selectionEnd - document.activeElement.selectionStart), 3);
    await page.keyboard.press('Escape');
    await boite.waitFor({ state: 'detached' });

    ajouterEffet('catalogue.archives', demander);
    await page.getByLabel('Voir les articles archivés').uncheck();
    await boite.waitFor();
    await page.keyboard.type('savon');
    const reponse = page.waitForRequest((r) => r.url().endsWith('/evenement') && JSON.parse(r.postData()).action === 'catalogue.chercher');
    await page.keyboard.press('Enter');
    assert.equal(JSON.parse((await reponse).postData()).valeur, 'savon');
    await boite.waitFor({ state: 'detached' });
    assert.equal(await recherche.count(), 1);
  });

  test('plusieurs messages à la suite : un à la fois, dans l\'ordre', async () => {
    const { page } = k;
    await ouvrirModule(page, 'catalogue');
    ajouterEffet('catalogue.imprimer', { type: 'alerte', message: 'Deuxième message.', libelles: { ok: 'OK' } });
    await page.getByRole('button', { name: 'Imprimer les étiquettes' }).click();
    await page.getByRole('alertdialog').first().waitFor();
    assert.equal(await page.getByRole('alertdialog').count(), 1);
    assert.equal(await lireMessage(page), "Indiquez le nombre d'étiquettes à imprimer pour au moins un article.");
    assert.equal(await lireMessage(page), 'Deuxième message.');
    assert.equal(await focusSur(page), 'Imprimer les étiquettes');
  });

  test('la même boîte demandée deux fois (double clic) ne s\'ouvre qu\'une fois', async () => {
    const { page } = k;
    await ouvrirModule(page, 'catalogue');
    const confirmer = {
      type: 'confirmer', message: 'Valider ?', action: 'coquille.ouvrir', cible: 'utilisateurs',
      libelles: { ok: 'OK', annuler: 'Annuler' },
    };
    ajouterEffet('catalogue.imprimer', confirmer, { ...confirmer });
    await page.getByRole('button', { name: 'Imprimer les étiquettes' }).click();
    assert.equal(await lireMessage(page), "Indiquez le nombre d'étiquettes à imprimer pour au moins un article.");
    const boite = page.getByRole('alertdialog', { name: 'Valider ?' });
    await boite.waitFor();
    await boite.getByRole('button', { name: 'Annuler' }).click();
    await boite.waitFor({ state: 'detached' });
    await page.waitForTimeout(100);
    assert.equal(await page.getByRole('alertdialog').count(), 0);
  });
});

test('les boutons des boîtes sont traduits comme le reste', async () => {
  const k = await demarrer({ avant: { 'kobel-durim-langue': 'ha' } });
  try {
    const { page } = k;
    await page.locator('[data-module="catalogue"]').click();
    await page.locator('[data-module-ouvert="catalogue"]').waitFor();
    await page.locator('[data-action="catalogue.imprimer"]').click();
    const boite = page.getByRole('alertdialog');
    await boite.waitFor();
    assert.deepEqual(await boite.getByRole('button').allTextContents(), ['To']);
  } finally {
    await k.fermer();
  }
});
