// Quotes and purchase orders through the real interface: a quote and an order
// made in their dialog, both printed, the quote invoiced with part paid (one
// invoice for a double click), the sale in the register and the debt on the
// customer; a seller without "Annuler".
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { demarrer, ouvrirModule, evenementForge, connecter, AWA, MOUSSA, HORLOGE_ESSAI } from './outils.js';

// The year of the program's clock (a June afternoon in Niamey).
const annee = () => HORLOGE_ESSAI.slice(0, 4);
const CAPTURES = process.env.KOBEL_CAPTURES; // a folder: screenshots of the tab, its dialogs and the pages

const CLES = {
  'kobel-durim-clients-v1': [
    { id: 'c1', code: 'CLI-0001', nom: 'Awa Maïga', telephone: '90 11 22 33', adresse: 'Quartier Plateau', plafond: 0 },
    { id: 'c2', code: 'CLI-0002', nom: 'Ali Garba', telephone: '', adresse: '', plafond: 0 },
  ],
  'kobel-durim-articles-v1': [
    { id: 'riz', code: 'ART-0001', nom: 'Riz 25 kg', type: 'article', prixVente: 12500, prixAchat: 10000, actif: true },
    { id: 'pose', code: 'ART-0002', nom: 'Pose et livraison', type: 'service', prixVente: 1500, prixAchat: 0, actif: true },
  ],
};

async function capture(page, nom) {
  if (CAPTURES) await page.screenshot({ path: `${CAPTURES}/${nom}.png`, fullPage: true });
}

async function ouvrirOngletDevis(page) {
  await ouvrirModule(page, 'ventes-achats');
  await page.getByRole('tablist').getByRole('tab', { name: 'Devis et bons de commande' }).click();
  await page.getByTestId('devis-documents').waitFor();
}

describe('devis et bons de commande (propriétaire)', () => {
  let k;
  const an = annee();
  const DEV = `DEV-${an}-000001`;
  const BC = `BC-${an}-000001`;
  const FAC = `FAC-${an}-000001`;
  before(async () => {
    k = await demarrer({ horloge: HORLOGE_ESSAI, cles: CLES });
    await ouvrirOngletDevis(k.page);
  });
  after(async () => k?.fermer());

  test('un devis et un bon de commande enregistrés depuis leur dialogue', async () => {
    const { page } = k;
    await page.getByText('Aucun devis ni bon de commande.').waitFor();
    await capture(page, 'onglet-vide');

    const nouveau = page.getByRole('button', { name: 'Nouveau devis' });
    await nouveau.click();
    const dialogue = page.getByRole('dialog', { name: 'Nouveau devis' });
    await dialogue.waitFor();
    assert.equal(await dialogue.getByLabel('Client').inputValue(), 'c1'); // the first customer
    assert.deepEqual(await dialogue.getByLabel('Client').locator('option').allTextContents(),
      ['Client comptant', 'Awa Maïga', 'Ali Garba']);
    assert.equal(await dialogue.getByLabel('Valable (jours)').inputValue(), '30');
    // Every active article, services included, at its selling price.
    const article = dialogue.getByRole('combobox', { name: 'Article' }).first();
    assert.deepEqual(await article.locator('option').allTextContents(),
      ['— choisir —', 'ART-0001 · Riz 25 kg', 'ART-0002 · Pose et livraison']);
    await article.selectOption('riz');
    await page.waitForFunction(() => document.querySelector('[name="prix-0"]')?.value === '12500');
    await dialogue.getByLabel('Quantité').first().fill('2');
    await dialogue.getByRole('button', { name: 'Ligne', exact: true }).click();
    await dialogue.getByRole('combobox', { name: 'Article' }).nth(1).selectOption('pose');
    await page.waitForFunction(() => document.querySelector('[name="prix-1"]')?.value === '1500');
    await dialogue.getByLabel('Remise (FCFA)').fill('500');
    await dialogue.getByTestId('total-document').filter({ hasText: 'Total : 26\u202f000 FCFA' }).waitFor();

    // The bounds hold at their fields.
    await dialogue.getByLabel('Valable (jours)').fill('0');
    await dialogue.getByRole('button', { name: 'Enregistrer' }).click();
    await dialogue.getByText('La validité est un nombre entier de jours, au moins 1.').waitFor();
    await dialogue.getByLabel('Valable (jours)').fill('10');
    await dialogue.getByLabel('Remise (FCFA)').fill('-3');
    await dialogue.getByRole('button', { name: 'Enregistrer' }).click();
    await dialogue.getByText('La remise doit être un nombre entier, 0 ou plus.').waitFor();
    await dialogue.getByLabel('Remise (FCFA)').fill('500');
    // A negative price is refused at its line, the figures typed kept.
    const prix = dialogue.getByLabel('Prix unitaire').first();
    await prix.fill('-3');
    await dialogue.getByRole('button', { name: 'Enregistrer' }).click();
    await dialogue.locator('#erreur-prix-0').filter({ hasText: 'Le prix unitaire ne peut pas être négatif.' }).waitFor();
    assert.equal(await prix.getAttribute('aria-invalid'), 'true');
    assert.equal(await prix.getAttribute('aria-describedby'), 'erreur-prix-0');
    assert.deepEqual([await prix.inputValue(), await dialogue.getByLabel('Quantité').first().inputValue(),
      await dialogue.getByLabel('Remise (FCFA)').inputValue()], ['-3', '2', '500']);
    await prix.fill('12500');
    await capture(page, 'dialogue-devis');
    assert.equal(await k.lireCle('kobel-durim-documents-v1'), null);

    await dialogue.getByRole('button', { name: 'Enregistrer' }).click();
    await dialogue.waitFor({ state: 'detached' });
    await page.getByRole('status').filter({ hasText: `${DEV} enregistré` }).waitFor();
    await page.waitForFunction(() => document.activeElement?.textContent?.includes('Nouveau devis'));
    const rangee = page.getByTestId(`document-${DEV}`);
    const cellules = await rangee.locator('td').allTextContents();
    assert.equal(cellules[2], 'Awa Maïga');
    assert.equal(cellules[3].replace(/\D/g, ''), '26000');
    assert.equal(cellules[4], 'En attente');

    // An order for a cash customer: no validity.
    await page.getByRole('button', { name: 'Nouveau bon de commande' }).click();
    const commande = page.getByRole('dialog', { name: 'Nouveau bon de commande' });
    await commande.waitFor();
    assert.equal(await commande.getByLabel('Valable (jours)').count(), 0);
    await commande.getByLabel('Client').selectOption('');
    await commande.getByRole('combobox', { name: 'Article' }).selectOption('pose');
    await page.waitForFunction(() => document.querySelector('[name="prix-0"]')?.value === '1500');
    await commande.getByRole('button', { name: 'Enregistrer' }).click();
    await commande.waitFor({ state: 'detached' });
    await page.getByRole('status').filter({ hasText: `${BC} enregistré` }).waitFor();
    assert.equal((await page.getByTestId(`document-${BC}`).locator('td').allTextContents())[2], 'Client comptant');
    const stockes = JSON.parse(await k.lireCle('kobel-durim-documents-v1'));
    assert.deepEqual(stockes.map((d) => [d.numero, d.type, d.statut, d.total]),
      [[BC, 'commande', 'ouvert', 1500], [DEV, 'devis', 'ouvert', 26000]]);
    assert.equal(stockes[0].validite, null);
    await capture(page, 'onglet-documents');
  });

  test('une ligne montre le montant qui sera enregistré, et une ligne libre son libellé', async () => {
    const { page } = k;
    await page.getByRole('button', { name: 'Nouveau devis' }).click();
    const dialogue = page.getByRole('dialog', { name: 'Nouveau devis' });
    await dialogue.waitFor();
    await dialogue.getByRole('combobox', { name: 'Article' }).selectOption('riz');
    await page.waitForFunction(() => document.querySelector('[name="prix-0"]')?.value === '12500');
    await dialogue.getByLabel('Quantité').fill('2');
    await dialogue.getByLabel('Prix unitaire').fill('12499,6');
    // The price is kept in whole units: 2 × 12 500.
    await dialogue.locator('#montant-ligne-0').filter({ hasText: '25\u202f000' }).waitFor();
    await dialogue.getByTestId('total-document').filter({ hasText: 'Total : 25\u202f000 FCFA' }).waitFor();
    // Back to "— choisir —": the label kept, shown and editable.
    await dialogue.getByRole('combobox', { name: 'Article' }).selectOption('');
    const libelle = dialogue.getByRole('textbox', { name: 'Libellé' });
    await libelle.waitFor();
    assert.equal(await libelle.inputValue(), 'Riz 25 kg');
    await libelle.fill('');
    await dialogue.getByTestId('total-document').filter({ hasText: 'Total : 0 FCFA' }).waitFor();
    await page.keyboard.press('Escape');
    await dialogue.waitFor({ state: 'detached' });
  });

  test('le devis et le bon de commande imprimés', async () => {
    const { page, contexte } = k;
    const stockes = JSON.parse(await k.lireCle('kobel-durim-documents-v1'));
    const [j, m, a] = stockes[1].validite.split('-');
    for (const [numero, attendus] of [
      [DEV, ['DEVIS', 'Awa Maïga', '90 11 22 33 · Quartier Plateau', `Devis valable jusqu’au ${a}/${m}/${j}.`,
        'Remise sur le total', '26\u202f000 FCFA']],
      [BC, ['BON DE COMMANDE', 'Client comptant', 'Pose et livraison']],
    ]) {
      const [document] = await Promise.all([
        contexte.waitForEvent('page'),
        page.getByTestId(`document-${numero}`).getByRole('button', { name: 'Imprimer' }).click(),
      ]);
      await document.waitForLoadState();
      const texte = (await document.locator('body').innerText()).replace(/'/g, '’');
      for (const t of attendus) assert.ok(texte.includes(t), `${numero} : ${t}`);
      assert.ok(texte.includes(numero));
      if (numero === BC) assert.ok(!texte.includes('valable'));
      await document.setViewportSize({ width: 900, height: 1100 });
      await capture(document, numero.startsWith('DEV') ? 'devis-imprime' : 'bon-de-commande-imprime');
      await document.close();
    }
  });

  test('facturer le devis avec une partie payée : une seule facture pour un double clic', async () => {
    const { page } = k;
    const rangee = page.getByTestId(`document-${DEV}`);
    await rangee.getByRole('button', { name: 'Facturer' }).click();
    const dialogue = page.getByRole('dialog', { name: DEV });
    await dialogue.waitFor();
    assert.equal(await dialogue.getByTestId('lignes-facture').textContent(),
      '2 × Riz 25 kg (25\u202f000 FCFA), 1 × Pose et livraison (1\u202f500 FCFA)');
    assert.equal(await dialogue.getByTestId('total-facture').textContent(),
      'Total : 26\u202f000 FCFA (Remise \u2212 500 FCFA)');
    const paye = dialogue.getByLabel('Montant payé maintenant (FCFA)');
    assert.equal(await paye.getAttribute('placeholder'), '26000');
    await dialogue.getByText('Le stock sort au moment de la facture.', { exact: false }).waitFor();
    await capture(page, 'dialogue-facturation');
    await paye.fill('10000');
    await dialogue.getByRole('button', { name: 'Créer la facture' }).dblclick();
    await dialogue.waitFor({ state: 'detached' });
    await page.getByRole('status').filter({ hasText: `Facture ${FAC} créée à partir de ${DEV}` }).waitFor();
    await rangee.getByText(`Facturé (${FAC})`).waitFor();
    // "Facturer" is gone: the focus goes to the row's "Imprimer".
    await page.waitForFunction((n) => document.activeElement?.closest(`[data-testid="document-${n}"]`)
      && document.activeElement.textContent === 'Imprimer', DEV);
    assert.equal(await rangee.getByRole('button', { name: 'Facturer' }).count(), 0);
    assert.equal(await rangee.getByRole('button', { name: 'Annuler', exact: true }).count(), 0);

    const ventes = JSON.parse(await k.lireCle('kobel-durim-ventes-v1'));
    assert.equal(ventes.length, 1);
    assert.deepEqual([ventes[0].numero, ventes[0].total, ventes[0].paye, ventes[0].mode, ventes[0].origine, ventes[0].note],
      [FAC, 26000, 10000, 'Espèces', 'facture', `D'après ${DEV}`]);
    const mouvements = JSON.parse(await k.lireCle('kobel-durim-mouvements-v1'));
    assert.deepEqual(mouvements.filter((x) => x.reference === FAC).map((x) => [x.articleId, x.quantite, x.magasinId]),
      [['riz', -2, 'principal']]);

    // The sale in the register, the debt on the customer.
    await page.getByRole('tablist').getByRole('tab', { name: 'Ventes et factures' }).click();
    const vente = page.getByTestId(`vente-${FAC}`);
    await vente.waitFor();
    assert.equal((await vente.locator('td').nth(5).textContent()).replace(/\D/g, ''), '16000');
    await ouvrirModule(page, 'clients');
    const du = page.getByTestId('client-CLI-0001').getByTestId('du');
    assert.equal((await du.textContent()).replace(/\D/g, ''), '16000');
  });

  test('un bon de commande annulé est barré et ne peut plus être facturé', async () => {
    const { page } = k;
    await ouvrirOngletDevis(page);
    const rangee = page.getByTestId(`document-${BC}`);
    await rangee.getByRole('button', { name: 'Annuler', exact: true }).click();
    await rangee.getByText('Annulé', { exact: true }).waitFor();
    assert.match(await rangee.getAttribute('class'), /ligne-annulee/);
    assert.equal(await rangee.getByRole('button', { name: 'Facturer' }).count(), 0);
    assert.equal(await rangee.getByRole('button', { name: 'Imprimer' }).count(), 1);
    const r = await evenementForge(page, { action: 'devis.facturer', cible: JSON.parse(await k.lireCle('kobel-durim-documents-v1'))[0].id });
    assert.deepEqual(r.effets.filter((x) => x.type === 'alerte').map((x) => x.message),
      ['Ce document est annulé : il ne peut pas être facturé.']);
    await capture(page, 'onglet-etats');
  });
});

describe('devis et bons de commande (deux onglets du navigateur, petite fenêtre)', () => {
  let k;
  const doc = (id, n, total, statut = 'ouvert', extra = {}) => ({
    id, type: 'devis', numero: `DEV-2026-00000${n}`, date: `2026-03-0${n}T09:00:00.000Z`, clientId: 'c1',
    lignes: [{ articleId: null, libelle: 'Réparation', quantite: 1, prixUnitaire: total, remise: 0 }],
    remise: 0, total, validite: '2026-04-02', note: '', statut, ...extra,
  });
  before(async () => {
    k = await demarrer({
      horloge: HORLOGE_ESSAI,
      cles: {
        ...CLES,
        'kobel-durim-documents-v1': [doc('d4', 4, 11000, 'converti', { venteNumero: 'FAC-2026-000009' }),
          doc('d3', 3, 5000, 'annulé'), doc('d2', 2, 9000), doc('d1', 1, 4000)],
      },
    });
  });
  after(async () => k?.fermer());

  test('sur une fenêtre de 1024 × 768, le tableau tient sans défilement et ses boutons restent visibles', async () => {
    const { page } = k;
    await page.setViewportSize({ width: 1024, height: 768 });
    try {
      await ouvrirOngletDevis(page);
      const carte = page.getByTestId('devis-documents');
      const [visible, totale] = await carte.evaluate((c) => [c.clientWidth, c.scrollWidth]);
      assert.ok(totale <= visible, `${totale} > ${visible}`);
      await capture(page, 'onglet-1024');
    } finally {
      await page.setViewportSize({ width: 1440, height: 900 });
    }
  });

  test('une facturation ouverte dans un autre onglet ne fait facturer que le document de son dialogue', async () => {
    const { page, contexte } = k;
    await ouvrirOngletDevis(page);
    const autre = await contexte.newPage();
    await autre.goto(k.adresse);
    await ouvrirOngletDevis(autre);
    await page.getByTestId('document-DEV-2026-000001').getByRole('button', { name: 'Facturer' }).click();
    const premier = page.getByRole('dialog', { name: 'DEV-2026-000001' });
    await premier.waitFor();
    await autre.getByTestId('document-DEV-2026-000002').getByRole('button', { name: 'Facturer' }).click();
    const second = autre.getByRole('dialog', { name: 'DEV-2026-000002' });
    await second.waitFor();

    // The first tab's dialog was replaced meanwhile: its submit invoices nothing.
    await premier.getByLabel('Montant payé maintenant (FCFA)').fill('4000');
    await premier.getByRole('button', { name: 'Créer la facture' }).click();
    await page.getByRole('dialog', { name: 'DEV-2026-000002' }).waitFor();
    assert.equal(await k.lireCle('kobel-durim-ventes-v1'), null);

    await second.getByRole('button', { name: 'Créer la facture' }).click();
    await autre.getByRole('status').filter({ hasText: `Facture FAC-${annee()}-000001 créée à partir de DEV-2026-000002` }).waitFor();
    const ventes = JSON.parse(await k.lireCle('kobel-durim-ventes-v1'));
    assert.deepEqual(ventes.map((v) => [v.note, v.total, v.paye]), [["D'après DEV-2026-000002", 9000, 9000]]);
    assert.deepEqual(JSON.parse(await k.lireCle('kobel-durim-documents-v1')).map((d) => d.statut),
      ['converti', 'annulé', 'converti', 'ouvert']);
    await autre.close();
  });
});

describe('devis et bons de commande (vendeur)', () => {
  let k;
  before(async () => {
    k = await demarrer({
      horloge: HORLOGE_ESSAI,
      cles: {
        ...CLES,
        'kobel-durim-documents-v1': [{
          id: 'd2', type: 'devis', numero: 'DEV-2026-000005', date: '2026-03-03T09:00:00.000Z', clientId: null,
          lignes: [{ articleId: null, libelle: 'Réparation', quantite: 1, prixUnitaire: 4000, remise: 0 }],
          remise: 0, total: 4000, validite: '2026-04-02', note: '', statut: 'ouvert',
        }, {
          id: 'd1', type: 'devis', numero: 'DEV-2026-000004', date: '2026-03-02T09:00:00.000Z', clientId: 'c1',
          lignes: [{ articleId: 'riz', libelle: 'Riz 25 kg', quantite: 1, prixUnitaire: 12500, remise: 0 }],
          remise: 0, total: 12500, validite: '2026-04-01', note: '', statut: 'ouvert',
        }],
        'kobel-durim-utilisateurs-v1': [AWA, MOUSSA],
      },
    });
    const { page } = k;
    await connecter(page, 'moussa', '1111', { attendre: true });
  });
  after(async () => k?.fermer());

  test('un vendeur facture mais ne voit pas « Annuler », et une annulation forgée est refusée', async () => {
    const { page } = k;
    await ouvrirOngletDevis(page);
    const rangee = page.getByTestId('document-DEV-2026-000004');
    await rangee.getByRole('button', { name: 'Facturer' }).waitFor();
    assert.equal(await rangee.getByRole('button', { name: 'Annuler', exact: true }).count(), 0);
    const avant = await k.lireCle('kobel-durim-documents-v1');
    const r = await evenementForge(page, { action: 'devis.annuler', cible: 'd1' });
    assert.deepEqual(r.effets.filter((x) => x.type === 'alerte').map((x) => x.message),
      ['Action refusée : votre rôle ne permet pas cette opération.']);
    assert.equal(await k.lireCle('kobel-durim-documents-v1'), avant);

    // Escape closes the invoicing dialog and gives the focus back.
    const facturer = rangee.getByRole('button', { name: 'Facturer' });
    await facturer.click();
    const dialogue = page.getByRole('dialog', { name: 'DEV-2026-000004' });
    await dialogue.waitFor();
    await page.waitForFunction(() => document.activeElement?.name === 'paye');
    await page.keyboard.press('Escape');
    await dialogue.waitFor({ state: 'detached' });
    await page.waitForFunction(() => document.activeElement?.textContent === 'Facturer');

    // A cash customer cannot owe the rest: said in the dialog, nothing recorded.
    await page.getByTestId('document-DEV-2026-000005').getByRole('button', { name: 'Facturer' }).click();
    const comptant = page.getByRole('dialog', { name: 'DEV-2026-000005' });
    await comptant.getByLabel('Montant payé maintenant (FCFA)').fill('1000');
    await comptant.getByRole('button', { name: 'Créer la facture' }).click();
    await comptant.getByRole('alert').filter({ hasText: 'Une vente à crédit doit être rattachée à un client.' }).waitFor();
    await capture(page, 'dialogue-facturation-refus');
    assert.equal(await k.lireCle('kobel-durim-ventes-v1'), null);
    assert.equal(JSON.parse(await k.lireCle('kobel-durim-documents-v1')).map((d) => d.statut).join(), 'ouvert,ouvert');
  });
});
