// The sales register through the real interface: sales recorded in the store
// before the start (the till comes later), the periods, a cancellation by the
// owner, a seller's rights, the receipt and invoice pages, the CSV export.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, describe, test } from 'node:test';

import { demarrer, ouvrirModule, evenementForge, connecter, AWA, MOUSSA, HORLOGE_ESSAI } from './outils.js';

const HEURE = 3600000;
const JOUR = 24 * HEURE;
const NIAMEY = HEURE;  // UTC+1 all year

// Local (Niamey) midnights of today, this week's Monday and the 1st of the month.
function debuts(maintenant) {
  const local = maintenant + NIAMEY;
  const jour = Math.floor(local / JOUR) * JOUR - NIAMEY;
  const jourSemaine = (new Date(local).getUTCDay() + 6) % 7;
  const d = new Date(local);
  return {
    jour,
    semaine: jour - jourSemaine * JOUR,
    mois: Date.UTC(d.getUTCFullYear(), d.getUTCMonth(), 1) - NIAMEY,
    tout: -Infinity,
  };
}

const ligne = (articleId, libelle, quantite, prixUnitaire) => ({ articleId, libelle, quantite, prixUnitaire, remise: 0 });

// Sales as the program stores them, newest first.
function ventes(maintenant) {
  const quand = [maintenant - 60000, maintenant - 2 * JOUR, maintenant - 9 * JOUR, maintenant - 40 * JOUR, maintenant - 400 * JOUR];
  const lignes = [
    [ligne('riz', 'Riz 25 kg', 1, 15000), ligne(null, 'Sachet', 2, 50)],
    [ligne('huile', 'Huile 1 l', 3, 1100)],
    [ligne(null, 'Réparation', 1, 2500)],
    [ligne('riz', 'Riz 25 kg', 0.5, 15000)],
    [ligne('huile', 'Huile 1 l', 1, 1100)],
  ];
  const clients = ['c1', null, 'c1', null, null];
  const payes = [10000, 3300, 2500, 7500, 1100];
  return quand.map((t, i) => {
    const date = new Date(t).toISOString();
    const total = lignes[i].reduce((s, l) => s + Math.floor(l.quantite * l.prixUnitaire + 0.5), 0);
    return {
      id: `vente-${i}`,
      numero: `REC-${new Date(t + NIAMEY).getUTCFullYear()}-${String(100 - i).padStart(6, '0')}`,
      date,
      clientId: clients[i],
      lignes: lignes[i],
      remise: 0,
      total,
      paye: payes[i],
      mode: 'Espèces',
      echeance: payes[i] < total ? new Date(t + 7 * JOUR).toISOString().slice(0, 10) : null,
      vendeur: 'Awa Sow',
      origine: 'caisse',
      note: '',
      annulee: false,
    };
  });
}

const CLES = (maintenant) => ({
  'kobel-durim-clients-v1': [{ id: 'c1', code: 'CLI-0001', nom: 'Moussa Traoré', telephone: '', plafond: 0 }],
  'kobel-durim-articles-v1': [
    { id: 'riz', code: 'ART-0001', nom: 'Riz 25 kg', type: 'article', prixVente: 15000, prixAchat: 12000 },
    { id: 'huile', code: 'ART-0002', nom: 'Huile 1 l', type: 'article', prixVente: 1100, prixAchat: 900 },
  ],
  'kobel-durim-ventes-v1': ventes(maintenant),
});

async function lignesAffichees(page) {
  return page.locator('[data-testid^="vente-REC-"] td:first-child strong').allTextContents();
}

async function choisirPeriode(page, libelle) {
  const bouton = page.getByRole('group', { name: 'Période' }).getByRole('button', { name: libelle, exact: true });
  await bouton.click();
  await page.waitForFunction((b) => b.getAttribute('aria-pressed') === 'true', await bouton.elementHandle());
}

describe('registre des ventes (propriétaire)', () => {
  let k;
  const maintenant = Date.parse(HORLOGE_ESSAI);
  const stockees = ventes(maintenant);
  before(async () => {
    k = await demarrer({ horloge: HORLOGE_ESSAI, cles: CLES(maintenant) });
    await ouvrirModule(k.page, 'ventes-achats');
  });
  after(async () => k?.fermer());

  test('onglets, périodes et chiffres de la période', async () => {
    const { page } = k;
    const onglets = page.getByRole('tablist');
    assert.deepEqual(await onglets.getByRole('tab').allTextContents(), ['Ventes et factures', 'Devis et bons de commande']);
    assert.equal(await onglets.getByRole('tab', { name: 'Ventes et factures' }).getAttribute('aria-selected'), 'true');
    const d = debuts(maintenant);
    for (const [libelle, id] of [['Cette semaine', 'semaine'], ['Ce mois', 'mois'], ['Tout', 'tout'], ["Aujourd'hui", 'jour']]) {
      await choisirPeriode(page, libelle);
      const attendues = stockees.filter((v) => Date.parse(v.date) >= d[id]).map((v) => v.numero);
      assert.deepEqual(await lignesAffichees(page), attendues, libelle);
      const total = stockees.filter((v) => Date.parse(v.date) >= d[id]).reduce((s, v) => s + v.total, 0);
      const chiffre = page.getByTestId('ventes-chiffres').locator('.chiffre').first();
      assert.equal((await chiffre.locator('strong').textContent()).replace(/\D/g, ''), String(total), libelle);
      assert.equal(await chiffre.locator('small').textContent(), `${attendues.length} vente(s)`);
    }
    // Today's sale: its customer, its lines, what is left to pay.
    const rangee = page.getByTestId(`vente-${stockees[0].numero}`);
    const cellules = await rangee.locator('td').allTextContents();
    assert.equal(cellules[2], 'Moussa Traoré');
    assert.equal(cellules[3], '1 × Riz 25 kg, 2 × Sachet');
    assert.equal(cellules[5].replace(/\D/g, ''), '5100');

    await choisirPeriode(page, 'Tout');
    await page.getByLabel('Chercher : numéro, client, article').fill('TRAORÉ');
    await page.waitForFunction(() => document.querySelectorAll('[data-testid^="vente-REC-"]').length === 2);
    assert.deepEqual(await lignesAffichees(page), [stockees[0].numero, stockees[2].numero]);
    await page.getByLabel('Chercher : numéro, client, article').fill('personne ici');
    await page.getByText('Aucune vente sur cette période.').waitFor();
    await page.getByLabel('Chercher : numéro, client, article').fill('');
    await page.waitForFunction(() => document.querySelectorAll('[data-testid^="vente-REC-"]').length === 5);

    await onglets.getByRole('tab', { name: 'Devis et bons de commande' }).click();
    await page.getByTestId('devis-documents').waitFor();
    await onglets.getByRole('tab', { name: 'Ventes et factures' }).click();
    await page.getByTestId('registre-ventes').waitFor();
  });

  test('sur une fenêtre de 1024 ou 1366 × 768, le registre tient sans défilement et ses boutons restent visibles', async () => {
    const { page } = k;
    for (const largeur of [1024, 1366]) {
      await page.setViewportSize({ width: largeur, height: 768 });
      try {
        await choisirPeriode(page, 'Tout');
        const carte = page.getByTestId('registre-ventes');
        const [visible, totale] = await carte.evaluate((c) => [c.clientWidth, c.scrollWidth]);
        assert.ok(totale <= visible, `${largeur} px : ${totale} > ${visible}`);
        // Column headings on one line; each row's "Reçu" and "Facture" side by side, not stacked.
        const disposition = await carte.evaluate((c) => {
          const lignes = (el) => {
            const r = document.createRange();
            r.selectNodeContents(el);
            return new Set([...r.getClientRects()].map((x) => Math.round(x.top))).size;
          };
          return {
            entetes: [...c.querySelectorAll('thead th')].filter((th) => th.textContent).map((th) => [th.textContent, lignes(th)]),
            boutons: [...c.querySelectorAll('.boutons-ligne')].map((td) => {
              const [recu, facture] = td.querySelectorAll('button');
              return Math.abs(recu.getBoundingClientRect().top - facture.getBoundingClientRect().top) < 2;
            }),
          };
        });
        for (const [entete, n] of disposition.entetes) assert.equal(n, 1, entete);
        assert.ok(disposition.boutons.length === 5 && disposition.boutons.every(Boolean), JSON.stringify(disposition.boutons));
      } finally {
        await page.setViewportSize({ width: 1440, height: 900 });
      }
    }
  });

  test('le reçu et la facture s’ouvrent dans un nouvel onglet', async () => {
    const { page, contexte } = k;
    const rangee = page.getByTestId(`vente-${stockees[1].numero}`);
    for (const nom of ['Reçu', 'Facture']) {
      const [document] = await Promise.all([contexte.waitForEvent('page'), rangee.getByRole('button', { name: nom }).click()]);
      await document.waitForLoadState();
      assert.ok((await document.content()).includes(stockees[1].numero), nom);
      await document.close();
    }
  });

  test('le CSV des ventes affichées a ses neuf colonnes', async () => {
    const { page } = k;
    await choisirPeriode(page, 'Tout');
    const [telechargement] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('button', { name: 'Exporter (CSV)' }).click(),
    ]);
    assert.equal(telechargement.suggestedFilename(), 'ventes-tout.csv');
    const texte = await readFile(await telechargement.path(), 'utf8');
    const rangees = texte.replace(/^\uFEFF/, '').split('\r\n').map((l) => l.slice(1, -1).split('";"'));
    assert.deepEqual(rangees[0], ['Numéro', 'Date', 'Client', 'Articles', 'Total', 'Payé', 'Reste dû', 'Mode', 'État']);
    assert.equal(rangees.length, 6);
    for (const r of rangees) assert.equal(r.length, 9);
    assert.deepEqual(rangees[1].slice(2), ['Moussa Traoré', '1 × Riz 25 kg + 2 × Sachet', '15100', '10000', '5100', 'Espèces', 'Valide']);
    assert.equal(rangees[4][3], '0.5 × Riz 25 kg');
    await page.getByRole('status').filter({ hasText: 'CSV enregistré : ' }).waitFor();
  });

  test('annuler une vente : le dialogue garde le focus, la vente reste barrée avec son motif', async () => {
    const { page } = k;
    await choisirPeriode(page, 'Tout');
    const numero = stockees[1].numero;
    const rangee = page.getByTestId(`vente-${numero}`);
    const annuler = rangee.getByRole('button', { name: 'Annuler', exact: true });

    // "Garder la vente" closes it and gives the focus back to the button.
    await annuler.click();
    const dialogue = page.getByRole('dialog', { name: numero });
    await dialogue.waitFor();
    await page.waitForFunction(() => document.activeElement?.name === 'motif');
    assert.equal(await dialogue.getByTestId('lignes-annulation').textContent(), `3 × Huile 1 l (3\u202f300 FCFA)`);
    for (let i = 0; i < 6; ++i) await page.keyboard.press('Tab');
    assert.ok(await dialogue.evaluate((d) => d.contains(document.activeElement)), 'le focus reste dans le dialogue');
    await dialogue.getByRole('button', { name: 'Garder la vente' }).click();
    await dialogue.waitFor({ state: 'detached' });
    await page.waitForFunction(() => document.activeElement?.textContent === 'Annuler');
    assert.equal(await annuler.evaluate((b) => b === document.activeElement), true);

    // Escape closes it too, and the focus comes back the same way.
    await annuler.click();
    await dialogue.waitFor();
    await page.waitForFunction(() => document.activeElement?.name === 'motif');
    await page.keyboard.press('Escape');
    await dialogue.waitFor({ state: 'detached' });
    await page.waitForFunction(() => document.activeElement?.textContent === 'Annuler');

    await annuler.click();
    await dialogue.waitFor();
    await dialogue.getByRole('button', { name: 'Annuler la vente' }).click();
    await dialogue.getByText('Indiquez le motif de l\'annulation.').waitFor();
    await dialogue.getByLabel('Motif de l\'annulation').fill('Erreur de saisie');
    await dialogue.getByRole('button', { name: 'Annuler la vente' }).click();
    await dialogue.waitFor({ state: 'detached' });
    await page.getByRole('status').filter({ hasText: 'Vente annulée : elle reste visible, barrée' }).waitFor();
    assert.match(await rangee.getAttribute('class'), /ligne-annulee/);
    const barre = await rangee.locator('td').nth(3).evaluate((td) => getComputedStyle(td).textDecorationLine);
    assert.equal(barre, 'line-through');
    assert.equal(await rangee.locator('.motif-annulation').textContent(), 'Annulée : Erreur de saisie');
    assert.equal(await annuler.count(), 0);
    // Its "Annuler" button is gone: the focus goes to the row's "Reçu", not to the page.
    await page.waitForFunction(() => document.activeElement?.textContent === 'Reçu');
    assert.equal(await rangee.getByRole('button', { name: 'Reçu' }).evaluate((b) => b === document.activeElement), true);
    const stockee = JSON.parse(await k.lireCle('kobel-durim-ventes-v1')).find((v) => v.numero === numero);
    assert.equal(stockee.annulee, true);
    assert.equal(stockee.motifAnnulation, 'Erreur de saisie');
  });
});

describe('registre des ventes (vendeur)', () => {
  let k;
  const maintenant = Date.parse(HORLOGE_ESSAI);
  before(async () => {
    k = await demarrer({
      horloge: HORLOGE_ESSAI,
      cles: {
        ...CLES(maintenant),
        'kobel-durim-utilisateurs-v1': [AWA, MOUSSA],
      },
    });
    const { page } = k;
    await connecter(page, 'moussa', '1111', { attendre: true });
  });
  after(async () => k?.fermer());

  test('un vendeur ne voit pas « Annuler » et une annulation forgée est refusée', async () => {
    const { page } = k;
    await ouvrirModule(page, 'ventes-achats');
    await choisirPeriode(page, 'Tout');
    assert.equal(await page.getByTestId('registre-ventes').getByRole('button', { name: 'Reçu' }).count(), 5);
    assert.equal(await page.getByTestId('registre-ventes').getByRole('button', { name: 'Annuler', exact: true }).count(), 0);
    const avant = await k.lireCle('kobel-durim-ventes-v1');
    for (const e of [
      { action: 'ventes-achats.annuler', cible: 'vente-0' },
      { action: 'ventes-achats.confirmer-annulation', valeurs: { motif: 'forgé' } },
    ]) {
      const r = await evenementForge(page, e);
      assert.deepEqual(r.effets.filter((x) => x.type === 'alerte').length, 1, e.action);
      assert.doesNotMatch(r.html ?? '', /dialogue-annulation/);
    }
    assert.equal(await k.lireCle('kobel-durim-ventes-v1'), avant);
  });
});
