// Customers and credit through the real interface: the customer dialog, a
// payment that settles the oldest sale, the history and the statement of
// account, a write-off by the owner, and a seller who may not write off.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { demarrer, ouvrirModule, evenementForge, connecter, AWA, MOUSSA, HORLOGE_ESSAI } from './outils.js';

const CAPTURES = process.env.KOBEL_CAPTURES;  // a folder: screenshots of the screen and the statement

const vente = (id, clientId, date, total, paye = 0, echeance = null) => ({
  id, numero: `REC-2026-${id}`, date, clientId,
  lignes: [{ articleId: null, libelle: 'Riz 25 kg', quantite: 1, prixUnitaire: total, remise: 0 }],
  remise: 0, total, paye, mode: paye === 0 ? 'Crédit' : 'Espèces', echeance,
  vendeur: 'Awa', origine: 'caisse', note: '', annulee: false,
});

// Days before the program's clock, so that the first customer is late.
const ilYa = (jours) => new Date(Date.parse(HORLOGE_ESSAI) - jours * 86400000).toISOString();
const AN = HORLOGE_ESSAI.slice(0, 4);

const boutique = {
  'kobel-durim-clients-v1': [
    { id: 'ali', code: 'CLI-0002', nom: 'Ali Garba', telephone: '96 00 00 00', adresse: '', plafond: 10000, note: '', creeLe: '2026-03-01T08:00:00.000Z' },
    { id: 'awa', code: 'CLI-0001', nom: 'Awa & "Fils"', telephone: '90 11 22 33', adresse: 'Niamey', plafond: 0, note: '', creeLe: '2026-03-01T08:00:00.000Z' },
  ],
  'kobel-durim-ventes-v1': [
    vente('000003', 'ali', ilYa(12), 8000, 2000),
    vente('000002', 'awa', ilYa(26), 500),
    vente('000001', 'awa', ilYa(30), 1000),
  ],
};

async function capture(page, nom) {
  if (!CAPTURES) return;
  await mkdir(CAPTURES, { recursive: true });
  await page.screenshot({ path: path.join(CAPTURES, nom), fullPage: true });
}

const ligne = (page, code) => page.getByTestId(`client-${code}`);

describe('le propriétaire', () => {
  let app;
  before(async () => { app = await demarrer({ horloge: HORLOGE_ESSAI, cles: boutique }); });
  after(async () => { await app?.fermer(); });

  test('créer un client : le nom est exigé, un plafond négatif devient 0', async () => {
    const { page } = app;
    await ouvrirModule(page, 'clients');
    assert.match(await page.getByTestId('clients-chiffres').textContent(), /Total à recevoir7\u202F500 FCFA/);
    await page.getByRole('button', { name: 'Nouveau client' }).click();
    const dialogue = page.getByRole('dialog', { name: 'Nouveau client' });
    await dialogue.waitFor();
    assert.equal(await page.evaluate(() => document.activeElement.name), 'nom');
    await dialogue.getByRole('button', { name: 'Enregistrer' }).click();
    await dialogue.getByText('Le nom du client est obligatoire.').waitFor();
    await dialogue.getByLabel('Nom').fill('  ali garba ');
    await dialogue.getByRole('button', { name: 'Enregistrer' }).click();
    await dialogue.getByText('Un client porte déjà ce nom.').waitFor();
    await dialogue.getByLabel('Nom').fill('Issa Touré');
    await dialogue.getByLabel('Téléphone').fill('91 00 00 00');
    await dialogue.getByLabel('Plafond de crédit (FCFA, 0 = sans plafond)').fill('-200');
    await dialogue.getByRole('button', { name: 'Enregistrer' }).click();
    await page.getByText('Client enregistré').waitFor();
    await ligne(page, 'CLI-0003').waitFor();
    assert.equal(await ligne(page, 'CLI-0003').getByTestId('du').textContent(), '—');
    const clients = JSON.parse(await app.lireCle('kobel-durim-clients-v1'));
    assert.equal(clients[0].nom, 'Issa Touré');
    assert.equal(clients[0].plafond, 0);
    // Searching by phone.
    await page.getByRole('searchbox', { name: 'Chercher un client' }).fill('91 00');
    await page.waitForFunction(() => document.querySelectorAll('[data-testid^="client-CLI-"]').length === 1);
    await page.getByRole('searchbox', { name: 'Chercher un client' }).fill('');
    await page.waitForFunction(() => document.querySelectorAll('[data-testid^="client-CLI-"]').length === 3);
  });

  test('un paiement solde d’abord la vente la plus ancienne', async () => {
    const { page } = app;
    const awa = ligne(page, 'CLI-0001');
    assert.equal(await awa.getByTestId('du').textContent(), '1\u202F500 FCFA');
    assert.match(await awa.textContent(), /En retard de \d+ jours/);
    await awa.getByRole('button', { name: 'Encaisser' }).click();
    const dialogue = page.getByRole('dialog', { name: 'Awa & "Fils"' });
    await dialogue.waitFor();
    assert.match(await dialogue.textContent(), /ENCAISSEMENT/);
    assert.match(await dialogue.getByTestId('paiement-reste').textContent(), /Reste dû : 1\u202F500 FCFA/);
    const montant = dialogue.getByLabel('Montant reçu (FCFA)');
    assert.equal(await montant.inputValue(), '1500');
    await montant.fill('1600');
    await dialogue.getByRole('button', { name: 'Enregistrer le paiement' }).click();
    await dialogue.getByText('Le montant ne peut pas dépasser le reste dû (1\u202F500 FCFA).').waitFor();
    await capture(page, 'paiement.png');
    await montant.fill('1200');
    await dialogue.getByLabel('Mode').selectOption({ label: 'Mobile money' });
    await dialogue.getByRole('button', { name: 'Enregistrer le paiement' }).click();
    await page.getByText(`Paiement ENC-${AN}-000001 enregistré : 1\u202F200 FCFA`).waitFor();
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    assert.equal(await awa.getByTestId('du').textContent(), '300 FCFA');
    const paiements = JSON.parse(await app.lireCle('kobel-durim-encaissements-v1'));
    assert.equal(paiements.length, 1);
    assert.equal(paiements[0].montant, 1200);
    assert.equal(paiements[0].mode, 'Mobile money');
    await capture(page, 'clients.png');
  });

  test('le détail et le relevé de compte', async () => {
    const { page, contexte } = app;
    await ligne(page, 'CLI-0001').getByRole('button', { name: 'Détail' }).click();
    const detail = page.getByTestId('dialogue-detail');
    await detail.waitFor();
    assert.match(await detail.textContent(), /CLI-0001/);
    const lignes = await detail.locator('tbody tr td:nth-child(2)').allTextContents();
    assert.deepEqual(lignes, [`Paiement ENC-${AN}-000001`, 'Vente REC-2026-000002', 'Vente REC-2026-000001']);
    await capture(page, 'detail.png');
    const [releve] = await Promise.all([
      contexte.waitForEvent('page'),
      detail.getByRole('button', { name: 'Imprimer le relevé de compte' }).click(),
    ]);
    await releve.waitForLoadState();
    assert.equal(await releve.title(), 'Relevé CLI-0001');
    const source = await releve.evaluate(() => fetch(location.href).then((r) => r.text()));
    assert.ok(source.includes('Awa &amp; &quot;Fils&quot;'), 'nom échappé dans la source');
    assert.match(await releve.locator('strong').first().textContent(), /CLI-0001 · Awa & "Fils"/);
    const soldes = await releve.locator('tbody tr:not(.total) td:last-child').allTextContents();
    assert.deepEqual(soldes, ['1\u202F000 FCFA', '1\u202F500 FCFA', '300 FCFA']);
    assert.match(await releve.locator('tr.total').textContent(), /Reste à payer\s*300 FCFA/);
    await capture(releve, 'releve.png');
    await releve.close();
    await detail.getByRole('button', { name: 'Fermer', exact: true }).first().click();
    await page.getByRole('dialog').waitFor({ state: 'detached' });
  });

  test('la perte : un motif, puis plus rien n’est dû', async () => {
    const { page } = app;
    const ali = ligne(page, 'CLI-0002');
    const perte = ali.getByRole('button', { name: 'Perte' });
    assert.equal(await perte.getAttribute('title'), 'Le client ne paiera jamais : la somme devient une perte');
    // On a small screen every button of the row stays in sight, amounts on one line.
    await page.setViewportSize({ width: 1024, height: 768 });
    const carte = await page.getByTestId('clients-liste').boundingBox();
    const bouton = await perte.boundingBox();
    assert.ok(bouton.x + bouton.width <= carte.x + carte.width, 'bouton « Perte » visible');
    const lignesDu = await ali.getByTestId('du').evaluate((td) => {
      const r = document.createRange();
      r.selectNodeContents(td);
      return new Set([...r.getClientRects()].map((x) => Math.round(x.top))).size;
    });
    assert.equal(lignesDu, 1, 'montant sur une ligne');
    // The three figures side by side, the toolbar on one line, the table without a sideways scroll.
    const hauts = await page.getByTestId('clients-chiffres').locator('.chiffre').evaluateAll(
      (cartes) => cartes.map((c) => Math.round(c.getBoundingClientRect().top)));
    assert.equal(new Set(hauts).size, 1, `chiffres sur une rangée : ${hauts}`);
    const recherche = await page.getByRole('searchbox', { name: 'Chercher un client' }).boundingBox();
    const nouveau = await page.getByRole('button', { name: 'Nouveau client' }).boundingBox();
    assert.ok(Math.abs(nouveau.y + nouveau.height / 2 - (recherche.y + recherche.height / 2)) < 4, '« Nouveau client » sur la ligne de la recherche');
    const largeurs = await page.getByTestId('clients-liste').evaluate((c) => [c.scrollWidth, c.clientWidth]);
    assert.ok(largeurs[0] <= largeurs[1], `tableau sans défilement de côté : ${largeurs}`);
    await page.setViewportSize({ width: 1440, height: 900 });
    await perte.click();
    const boite = page.getByTestId('boite-saisie');
    await boite.waitFor();
    assert.match(await boite.textContent(),
      /Ali Garba ne paiera jamais 6\u202F000 FCFA \? Indiquez le motif \(la somme devient une perte\) :/);
    await boite.getByRole('textbox').fill('Parti au village');
    await boite.getByRole('button', { name: 'OK' }).click();
    await page.getByText('Créance perdue enregistrée').waitFor();
    await page.waitForFunction(() => document.querySelector('[data-testid="client-CLI-0002"] [data-testid="du"]')?.textContent === '—');
    assert.equal(await ali.getByRole('button', { name: 'Encaisser' }).count(), 0);
    // "Perte" left the row with the debt: the focus goes to the row's "Détail", not to the page.
    await page.waitForFunction(() => document.activeElement?.closest('[data-testid="client-CLI-0002"]')
      && document.activeElement.textContent === 'Détail');
    const pertes = JSON.parse(await app.lireCle('kobel-durim-creances-perdues-v1'));
    assert.equal(pertes.length, 1);
    assert.equal(pertes[0].numero, `CPE-${AN}-000001`);
    assert.equal(pertes[0].montant, 6000);
    assert.equal(pertes[0].motif, 'Parti au village');
    assert.deepEqual(app.erreursPage, []);
  });
});

describe('le vendeur', () => {
  let app;
  before(async () => {
    app = await demarrer({
      horloge: HORLOGE_ESSAI,
      cles: {
        ...boutique,
        'kobel-durim-utilisateurs-v1': [MOUSSA, AWA],
      },
    });
  });
  after(async () => { await app?.fermer(); });

  test('n’a pas de bouton « Perte », et un événement forgé est refusé', async () => {
    const { page } = app;
    await connecter(page, 'moussa', '1111');
    await ouvrirModule(page, 'clients');
    await ligne(page, 'CLI-0002').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Perte' }).count(), 0);
    assert.equal(await ligne(page, 'CLI-0002').getByRole('button', { name: 'Encaisser' }).count(), 1);
    for (const action of ['clients.perte', 'clients.confirmer-perte']) {
      const r = await evenementForge(page, { action, cible: 'ali', valeur: 'Forgé' });
      assert.deepEqual(r.effets.filter((e) => e.type === 'alerte').map((e) => e.message),
        ['Action refusée : votre rôle ne permet pas cette opération.']);
    }
    assert.equal(await app.lireCle('kobel-durim-creances-perdues-v1'), null);
  });

  test('un paiement qui solde tout rend le focus au « Détail » de la ligne', async () => {
    const { page } = app;
    const ali = ligne(page, 'CLI-0002');
    await ali.getByRole('button', { name: 'Encaisser' }).click();
    const dialogue = page.getByRole('dialog', { name: 'Ali Garba' });
    await dialogue.waitFor();
    assert.equal(await dialogue.getByLabel('Montant reçu (FCFA)').inputValue(), '6000');
    await page.keyboard.press('Enter');
    await page.getByText(`Paiement ENC-${AN}-000001 enregistré : 6\u202F000 FCFA`).waitFor();
    await dialogue.waitFor({ state: 'detached' });
    assert.equal(await ali.getByTestId('du').textContent(), '—');
    await page.waitForFunction(() => document.activeElement?.closest('[data-testid="client-CLI-0002"]')
      && document.activeElement.textContent === 'Détail');
  });
});
