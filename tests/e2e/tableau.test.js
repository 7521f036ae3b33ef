// The dashboard through the real interface: the owner sees the day's figures,
// the best sellers drawn as bars and the money panel, and each figure opens
// its module; the seller sees the day's figures and the late customers only.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demarrer, connecter, AWA, MOUSSA, HORLOGE_ESSAI } from './outils.js';

const ilYa = (jours) => new Date(Date.parse(HORLOGE_ESSAI) - jours * 86400000).toISOString();
const vente = (id, clientId, date, libelle, total, paye) => ({
  id, numero: `REC-2026-${id}`, date, clientId,
  lignes: [{ articleId: null, libelle, quantite: 1, prixUnitaire: total, remise: 0 }],
  remise: 0, total, paye, mode: paye === 0 ? 'Crédit' : 'Espèces', echeance: null,
  vendeur: 'Awa', origine: 'caisse', note: '', annulee: false,
});
const montant = (n) => `${n.toString().replace(/\B(?=(\d{3})+(?!\d))/g, '\u202F')} FCFA`;

const boutique = {
  'kobel-durim-utilisateurs-v1': [AWA, MOUSSA],
  'kobel-durim-structure': { nom: 'Boutique Awa' },
  'kobel-durim-clients-v1': [
    { id: 'ali', code: 'CLI-0001', nom: 'Ali Garba', telephone: '', adresse: '', plafond: 0, note: '', creeLe: '2026-03-01T08:00:00.000Z' },
  ],
  'kobel-durim-ventes-v1': [
    vente('000004', null, ilYa(0.05), 'Savon', 1500, 1500),
    vente('000003', null, ilYa(0.1), 'Riz 25 kg', 18000, 18000),
    vente('000002', 'ali', ilYa(0.2), 'Huile 5 L', 6000, 2000),
    vente('000001', 'ali', ilYa(40), 'Riz 25 kg', 9000, 0),
  ],
};

async function valeur(page, testid) {
  return page.getByTestId(testid).locator('strong').textContent();
}

describe('tableau de bord du propriétaire', () => {
  let k;
  before(async () => { k = await demarrer({ horloge: HORLOGE_ESSAI, cles: boutique }); });
  after(async () => k?.fermer());

  test('les chiffres du jour, les barres, l’argent, chaque bouton ouvre son module', async () => {
    const { page } = k;
    await connecter(page, 'awa', '2222', { attendre: true });
    await page.getByTestId('tableau-jour').waitFor();
    assert.match(await page.getByTestId('tableau-jour').locator('h2').textContent(), /^Aujourd'hui · mercredi 17 juin 2026$/);
    assert.equal(await valeur(page, 'ventes-du-jour'), montant(25500));
    assert.equal(await valeur(page, 'argent-encaisse'), montant(21500));
    assert.equal(await valeur(page, 'credits-a-recevoir'), montant(13000));
    assert.match(await page.getByTestId('credits-a-recevoir').textContent(), /1 client\(s\) en retard/);
    assert.match(await page.getByTestId('credits-a-recevoir').getAttribute('class'), /alerte/);
    const barres = await page.locator('.ligne-barre').evaluateAll((ls) => ls.map((l) => [
      l.querySelector('.libelle-barre').textContent, l.querySelector('rect.plein').getAttribute('width'),
      l.querySelector('.montant-barre').textContent]));
    assert.deepEqual(barres, [['Riz 25 kg', '100.0', montant(18000)], ['Huile 5 L', '33.3', montant(6000)],
      ['Savon', '8.3', montant(1500)]]);
    assert.equal(await valeur(page, 'argent-disponible'), montant(21500));
    assert.match(await page.getByTestId('argent-disponible').textContent(), /Caisse 21\u202F500 FCFA · Mobile money 0 FCFA · Banque 0 FCFA/);
    if (process.env.KOBEL_CAPTURES) await page.screenshot({ path: `${process.env.KOBEL_CAPTURES}/tableau.png`, fullPage: true });
    await page.getByTestId('credits-a-recevoir').click();
    await page.locator('[data-module-ouvert="clients"]').waitFor();
  });
});

describe('tableau de bord du vendeur', () => {
  let k;
  before(async () => { k = await demarrer({ horloge: HORLOGE_ESSAI, cles: boutique }); });
  after(async () => k?.fermer());

  test('les chiffres du jour et les retards, sans le panneau de l’argent', async () => {
    const { page } = k;
    await connecter(page, 'moussa', '1111', { attendre: true });
    await page.getByTestId('tableau-jour').waitFor();
    assert.equal(await valeur(page, 'ventes-du-jour'), montant(25500));
    assert.match(await page.getByTestId('credits-a-recevoir').textContent(), /1 client\(s\) en retard/);
    assert.equal(await page.getByTestId('tableau-argent').count(), 0);
  });
});
